#pragma once

// The block cipher of QQ music's QRC lyrics: DES as FIPS 46-3 defines it,
// with three deliberate differences that the service's format depends on.
// Each difference can be switched off on its own, which is how the tests
// pin the cipher to the standard's published vectors before turning the
// differences on one by one.
//
//   littleEndianHalves  each 4-byte half of the block (and of the key) is a
//                       little-endian word: standard byte k is byte
//                       4*(k/4) + 3 - k%4
//   shiftedPc2          the second half of PC-2 reads one bit further along
//                       D, so subkey bit 40 (from 1) is always 0
//   changedSboxes       S-box 2 row 1 column 7 is 15, S-box 4 row 3
//                       column 5 is 10
//
// ECB only: every 8-byte block on its own. Pure functions, any thread.

#include <QByteArray>

#include <array>
#include <cstdint>

namespace lumo::qq_des {

struct Variant {
  bool littleEndianHalves = true;
  bool shiftedPc2 = true;
  bool changedSboxes = true;
};

inline constexpr Variant kStandard{false, false, false};
inline constexpr Variant kQq{};

enum class Mode { decrypt, encrypt };

// 16 subkeys of 48 bits, in the low bits, subkey bit 1 the most significant.
using Schedule = std::array<std::uint64_t, 16>;

// Only the first 8 bytes of `key` are read (missing ones count as 0).
Schedule keySchedule(QByteArrayView key, Mode mode, Variant variant = kQq);

// Runs the cipher over each whole 8-byte block of `data` in place; a tail
// shorter than a block is left alone (callers refuse such input first).
void crypt(QByteArray& data, const Schedule& schedule, Variant variant = kQq);

}  // namespace lumo::qq_des
