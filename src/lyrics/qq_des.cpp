#include "lyrics/qq_des.h"

namespace lumo::qq_des {

namespace {

using u64 = std::uint64_t;

constexpr std::uint8_t kIp[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                  62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                  57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                  61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
constexpr std::uint8_t kFp[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                  38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                  36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                  34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
constexpr std::uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                 12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr std::uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                 2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
constexpr std::uint8_t kPc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                   10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                   63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                   14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr std::uint8_t kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                   26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                   51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

using Sbox = std::array<std::uint8_t, 64>;
constexpr std::array<Sbox, 8> kSboxes = {{
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3, 4,  9,  7,  2,  13, 12, 0, 5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6, 9,  11, 5,  0,  14, 7,  11, 10, 4, 13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4,  2,  11, 6,  7,  12, 0, 5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3, 0,  6,  9,  10, 1, 2, 8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7, 2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4, 3,  15, 0,  6,  10, 1, 13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6, 8,  5,  3,  15, 13, 0, 14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9, 8,  6,  4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7, 1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4, 14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3, 8,  9,  14, 15, 5, 2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9, 3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2, 7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11},
}};

// Output bit i (from the top) is input bit table[i] (1 = the input's top bit).
template <std::size_t N>
u64 permute(u64 in, int inBits, const std::uint8_t (&table)[N]) {
  u64 out = 0;
  for (std::size_t i = 0; i < N; ++i) out = (out << 1) | ((in >> (inBits - table[i])) & 1);
  return out;
}

int standardByte(int k, Variant v) { return v.littleEndianHalves ? 4 * (k / 4) + 3 - k % 4 : k; }

u64 load(const char* block, Variant v) {
  u64 word = 0;
  for (int k = 0; k < 8; ++k) word = (word << 8) | std::uint8_t(block[standardByte(k, v)]);
  return word;
}

void store(u64 word, char* block, Variant v) {
  for (int k = 0; k < 8; ++k) block[standardByte(k, v)] = char(std::uint8_t(word >> (56 - 8 * k)));
}

u64 rotate28(u64 half, int by) { return ((half << by) | (half >> (28 - by))) & 0xFFFFFFF; }

std::array<Sbox, 8> sboxes(Variant v) {
  std::array<Sbox, 8> boxes = kSboxes;
  if (v.changedSboxes) {
    boxes[1][1 * 16 + 7] = 15;
    boxes[3][3 * 16 + 5] = 10;
  }
  return boxes;
}

// The round function's S-boxes and P together: entry [box][six] is P of
// the box's 4-bit output for the 6 input bits `six`, in its place among
// the 32. P moves bits without mixing them, so P of the joined outputs is
// the XOR of these.
using SpTable = std::array<std::array<std::uint32_t, 64>, 8>;

SpTable spTable(Variant v) {
  const auto boxes = sboxes(v);
  SpTable table{};
  for (int box = 0; box < 8; ++box)
    for (unsigned six = 0; six < 64; ++six) {
      const unsigned row = ((six >> 4) & 2) | (six & 1);
      const unsigned column = (six >> 1) & 0xF;
      const u64 placed = u64(boxes[std::size_t(box)][row * 16 + column]) << (28 - 4 * box);
      table[std::size_t(box)][six] = std::uint32_t(permute(placed, 32, kP));
    }
  return table;
}

// A 64-bit permutation as eight byte-indexed tables: entry [k][b] is the
// permutation of a word whose byte k (from the top) is b and all else 0.
using ByteTables = std::array<std::array<u64, 256>, 8>;

template <std::size_t N>
ByteTables byteTables(const std::uint8_t (&table)[N]) {
  ByteTables out{};
  for (int k = 0; k < 8; ++k)
    for (unsigned b = 0; b < 256; ++b) out[std::size_t(k)][b] = permute(u64(b) << (56 - 8 * k), 64, table);
  return out;
}

u64 permuteBytes(u64 in, const ByteTables& tables) {
  u64 out = 0;
  for (int k = 0; k < 8; ++k) out |= tables[std::size_t(k)][(in >> (56 - 8 * k)) & 0xFF];
  return out;
}

std::uint32_t f(std::uint32_t half, u64 subkey, const SpTable& sp) {
  // E as six-bit windows: half's bits 32, 1..32, 1 (from the top) in a
  // 34-bit word; box b reads the window at 28 - 4b.
  const u64 wrapped = (u64(half & 1) << 33) | (u64(half) << 1) | (half >> 31);
  std::uint32_t out = 0;
  for (int box = 0; box < 8; ++box) {
    const unsigned six = unsigned((wrapped >> (28 - 4 * box)) ^ (subkey >> (42 - 6 * box))) & 0x3F;
    out ^= sp[std::size_t(box)][six];
  }
  return out;
}

}  // namespace

Schedule keySchedule(QByteArrayView key, Mode mode, Variant v) {
  char bytes[8] = {};
  for (int i = 0; i < 8 && i < key.size(); ++i) bytes[i] = key[i];
  const u64 cd = permute(load(bytes, v), 64, kPc1);
  u64 c = cd >> 28, d = cd & 0xFFFFFFF;
  Schedule schedule{};
  for (int round = 0; round < 16; ++round) {
    c = rotate28(c, kShifts[round]);
    d = rotate28(d, kShifts[round]);
    u64 subkey = 0;
    for (int i = 0; i < 48; ++i) {
      const int entry = kPc2[i];
      u64 bit;
      if (i < 24) {
        bit = (c >> (28 - entry)) & 1;
      } else {
        // The variant reads D one position further; past D's 28th bit lies
        // nothing, so the last entry (56) always gives 0.
        const int position = entry - 28 + (v.shiftedPc2 ? 1 : 0);
        bit = position > 28 ? 0 : (d >> (28 - position)) & 1;
      }
      subkey = (subkey << 1) | bit;
    }
    schedule[mode == Mode::encrypt ? round : 15 - round] = subkey;
  }
  return schedule;
}

void crypt(QByteArray& data, const Schedule& schedule, Variant v) {
  // Table-driven: a bit-by-bit cipher took about 17 ms for a long lyric.
  static const ByteTables ip = byteTables(kIp);
  static const ByteTables fp = byteTables(kFp);
  const SpTable sp = spTable(v);
  char* bytes = data.data();
  for (qsizetype at = 0; at + 8 <= data.size(); at += 8) {
    const u64 state = permuteBytes(load(bytes + at, v), ip);
    std::uint32_t left = std::uint32_t(state >> 32), right = std::uint32_t(state);
    for (int round = 0; round < 16; ++round) {
      const std::uint32_t next = left ^ f(right, schedule[std::size_t(round)], sp);
      left = right;
      right = next;
    }
    // No exchange after the last round: the output is R16 then L16.
    store(permuteBytes((u64(right) << 32) | left, fp), bytes + at, v);
  }
}

}  // namespace lumo::qq_des
