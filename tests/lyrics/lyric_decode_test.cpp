/*
 * Checks the decoders that turn packed lyrics into text: QRC from hexadecimal through a changed
 * triple DES, KRC from Base64 through a repeating XOR, and both then through zlib and UTF-8. The
 * cipher is tested first, as standard DES and then change by change, so that a fault can be
 * placed. Helpers pack texts the opposite way for round trips and for input broken at one chosen
 * stage, while fixed vectors guard against an error that packing and unpacking share.
 */
#include "lyrics/lyric_decode.h"
#include "lyrics/qq_des.h"

#include <gtest/gtest.h>

#include <zlib.h>

using namespace lumo;
using namespace lumo::qq_des;

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// Each 4-byte half in the opposite byte order.
QByteArray halvesReversed(QByteArray block) {
  // Turns 01 23 45 67 89 AB CD EF into 67 45 23 01 EF CD AB 89. Applying it twice restores the
  // block, and a rest of fewer than four bytes stays as it is.
  for (qsizetype at = 0; at + 4 <= block.size(); at += 4) std::reverse(block.begin() + at, block.begin() + at + 4);
  return block;
}

// crypt() works in place, here on the by-value copy, and has no direction of its own: that lies in
// the key schedule. Schedule and crypt() must get the same variant.
QByteArray encrypt(const QByteArray& key, QByteArray block, Variant variant) {
  crypt(block, keySchedule(key, Mode::encrypt, variant), variant);
  return block;
}

QByteArray decrypt(const QByteArray& key, QByteArray block, Variant variant) {
  crypt(block, keySchedule(key, Mode::decrypt, variant), variant);
  return block;
}

QByteArray zlibOf(const QByteArray& bytes) { return qCompress(bytes).mid(4); }  // drop Qt's length prefix

QByteArray rawDeflateOf(const QByteArray& bytes) {
  z_stream z{};
  // The negative window size of -15 asks zlib for a bare deflate stream without header and
  // checksum, which the decoders must refuse.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound() gives the worst-case size, so the single deflate() call with Z_FINISH has room
  // to complete the stream.
  QByteArray out(int(deflateBound(&z, uLong(bytes.size()))), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = uInt(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.truncate(qsizetype(z.total_out));
  deflateEnd(&z);
  return out;
}

// The bytes must already fill whole 8-byte blocks; callers append the padding first.
QString qrcHexOf(const QByteArray& zlibBytes, const QrcKeys& keys) {
  return QString::fromLatin1(encipherQrcBytes(zlibBytes, keys).toHex());
}

QByteArray krcPayloadOf(const QByteArray& zlibBytes, const KrcKey& key) {
  QByteArray body = zlibBytes;
  // The key starts at the first byte after the "krc1" header, which itself stays unenciphered, and
  // repeats every 16 bytes. XOR undoes itself, so this is the same step the decoder takes.
  for (qsizetype i = 0; i < body.size(); ++i) body[i] = char(std::uint8_t(body[i]) ^ key[std::size_t(i % 16)]);
  return (QByteArrayLiteral("krc1") + body).toBase64();
}

// The three keys the service's documentation prints as examples: test
// vectors only, so that a test never depends on the shipped defaults alone.
QrcKeys exampleQrcKeys() {
  return {QByteArrayLiteral("~-+]{WQxrev;:,.?"), QByteArrayLiteral("746QWB=_|}[<>?/~"),
          QByteArrayLiteral("<>|=_/~-+?tuvRST")};
}

// decodeQrc must return all of this, XML included: it undoes the packing and does not parse the
// lyric. The Chinese words make sure that multi-byte UTF-8 gets through.
const QString kQrcText = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><QrcInfos><LyricInfo><Lyric_1 LyricContent=\"[0,2000]"
    "你(0,500)好(500,500)世界(1000,1000)\"/></LyricInfo></QrcInfos>");

}  // namespace

// Pins the rounds and tables that the variant shares with plain DES. While this passes, a failure
// further down points to one of the variant's changes.
TEST(QqDes, StandardVectorsWithEveryChangeOff) {
  struct Case {
    const char *key, *plain, *cipher;
  } cases[] = {
      {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
      {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
      {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(encrypt(hex(c.key), hex(c.plain), kStandard), hex(c.cipher));
    EXPECT_EQ(decrypt(hex(c.key), hex(c.cipher), kStandard), hex(c.plain));
  }
}

// The changed order applies to key, input and output alike, so all three have to be reversed to
// get back to the standard result. The second comparison holds without relying on the literal.
TEST(QqDes, ByteOrderChangeAloneIsStandardDesOnReversedHalves) {
  const Variant byteOrderOnly{true, false, false};
  const QByteArray key = hex("133457799BBCDFF1"), plain = hex("0123456789ABCDEF");
  const QByteArray expected = halvesReversed(hex("85E813540F0AB405"));
  EXPECT_EQ(encrypt(halvesReversed(key), halvesReversed(plain), byteOrderOnly), expected);
  EXPECT_EQ(encrypt(halvesReversed(key), halvesReversed(plain), byteOrderOnly),
            halvesReversed(encrypt(key, plain, kStandard)));
}

TEST(QqDes, SubkeyBitFortyIsAlwaysZeroInTheVariant) {
  const QByteArray keys[] = {hex("FFFFFFFFFFFFFFFF"), hex("133457799BBCDFF1"), QByteArrayLiteral("!@#)(NHL"),
                             QByteArrayLiteral("123ZXC!@")};
  bool standardHasAOne = false;
  for (const auto& key : keys) {
    // DES counts the 48 bits of a subkey from 1 at the top, so bit 40 is found by shifting right
    // 48 - 40 = 8 places.
    for (std::uint64_t subkey : keySchedule(key, Mode::encrypt, kQq)) EXPECT_EQ((subkey >> (48 - 40)) & 1, 0u);
    for (std::uint64_t subkey : keySchedule(key, Mode::encrypt, kStandard)) standardHasAOne |= (subkey >> 8) & 1;
  }
  EXPECT_TRUE(standardHasAOne);  // the check above would catch a variant that lost the bit
}

TEST(QqDes, KeyCharactersNineToSixteenAndLowBitsAreIgnored) {
  const auto base = keySchedule(QByteArrayLiteral("~-+]{WQxrev;:,.?"), Mode::decrypt);
  EXPECT_EQ(keySchedule(QByteArrayLiteral("~-+]{WQx00000000"), Mode::decrypt), base);
  QByteArray lowBitsFlipped = QByteArrayLiteral("~-+]{WQx");
  // Flips the lowest bit of each byte, which DES sets aside for parity and leaves out of the
  // subkeys.
  for (auto& c : lowBitsFlipped) c = char(c ^ 1);
  EXPECT_EQ(keySchedule(lowBitsFlipped, Mode::decrypt), base);
  // "x" is 0x78 and "z" is 0x7A: they differ in the bit just above the parity bit, which must
  // change the schedule.
  EXPECT_NE(keySchedule(QByteArrayLiteral("~-+]{WQz"), Mode::decrypt), base);  // the next bit counts
}

// Both runs differ only in the third flag, so a difference in the result comes from the S-boxes
// alone. Decryption still works because a Feistel cipher can be undone whatever its round function
// returns. The 256 byte values make 32 different blocks.
TEST(QqDes, ChangedSboxesChangeTheCipherAndStayInvertible) {
  const QByteArray key = QByteArrayLiteral("!@#)(NHL");
  QByteArray data;
  for (int i = 0; i < 256; ++i) data.append(char(i));
  const QByteArray withoutSboxes = encrypt(key, data, {true, true, false});
  const QByteArray variant = encrypt(key, data, kQq);
  EXPECT_NE(variant, withoutSboxes);
  EXPECT_EQ(decrypt(key, variant, kQq), data);
}

TEST(QrcDecode, RoundTripsTextEncodedByTheInverse) {
  // The last case repeats its text 500 times, so the inflated text is many times larger than the
  // stream it comes from.
  struct Case {
    const char* name;
    QrcKeys keys;
    QString text;
  } cases[] = {
      {"public keys", publicQrcKeys(), kQrcText},
      {"example keys", exampleQrcKeys(), kQrcText},
      {"translation text", publicQrcKeys(), QStringLiteral("[00:01.00]你好\n[00:02.00]世界\n")},
      {"long text", publicQrcKeys(), kQrcText.repeated(500)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray zlib = zlibOf(c.text.toUtf8());
    // zlib output is rarely block-aligned; QQ pads its streams with zero bytes after the trailer.
    QByteArray padded = zlib + QByteArray((8 - zlib.size() % 8) % 8, '\0');
    // toHex() writes lower case, so this call and the one below cover both spellings of the
    // digits.
    const auto upper = decodeQrc(qrcHexOf(padded, c.keys).toUpper(), c.keys);
    EXPECT_TRUE(upper.ok()) << upper.error.toStdString();
    EXPECT_EQ(upper.text, c.text);
    EXPECT_EQ(decodeQrc(qrcHexOf(padded, c.keys), c.keys).text, c.text);
  }
}

// Vectors made outside this program. A separate DES, written for the
// purpose in Python from the FIPS 46-3 tables alone (its standard form
// checked against the published known answers and against OpenSSL's DES on
// 200 random blocks), with the service's three differences switched on,
// enciphered the zlib stream (Python's zlib, level 9) of the text below as
// E(key1, D(key2, E(key3, block))) with the service's keys "!@#)(NHL",
// "123ZXC!@" and "!@#)(*$%". The same script made the KRC payload: "krc1",
// then the zlib stream XORed with the public key, in Base64. No part of this
// program's cipher or decoder went into either.
const QString kIndependentQrcText = QStringLiteral(
    "[ti:晴天]\n[0,2300]故(0,400)事(400,400)的(800,300)小(1100,400)黄(1500,400)花(1900,400)\n"
    "[2300,1800]从(2300,600)出(2900,600)生(3500,600)");
const QLatin1String kIndependentQrcHex(
    "8866F7C4E79C1471AE8719DE6CC8E4BC94326984EA60F1426004A554C323AF3AC2AD31C3CE69819E24F6C5E6F6C78B2AC0A387A2B88E"
    "059FBF401BB9EB8F3F60EEBDE4FE10A1FC673A79A2B51FD1C8EEB73FAC5B26059FEB2E17C05720619BF9CE1385D15ECFB4F1E4A4C9FEFA"
    "8870020CD974CFDBA25D63");
const QString kIndependentKrcText = QStringLiteral("[id:$00000000]\n[0,1800]<0,600,0>晴<600,600,0>天<1200,600,0>好\n");
const QByteArray kIndependentKrc = QByteArrayLiteral(
    "a3JjMTid6rkSgyZ20bRpg6bRcypLZ6KxHvW4hxHx8cMXHkNfYFHlgCr7PlwSFTVaJ4xAaWnLcyU=");

// A mistake made alike in enciphering and deciphering would cancel out in the round trips; only a
// vector from elsewhere reveals it.
TEST(QrcDecode, DecodesAVectorEncipheredOutsideThisProgram) {
  const DecodedLyric decoded = decodeQrc(QString(kIndependentQrcHex), publicQrcKeys());
  EXPECT_TRUE(decoded.ok()) << decoded.error.toStdString();
  EXPECT_EQ(decoded.text, kIndependentQrcText);
  // Lower-case hexadecimal is the same text.
  EXPECT_EQ(decodeQrc(QString(kIndependentQrcHex).toLower(), publicQrcKeys()).text, kIndependentQrcText);
}

TEST(KrcDecode, DecodesAVectorMadeOutsideThisProgram) {
  const DecodedLyric decoded = decodeKrc(kIndependentKrc, publicKrcKey());
  EXPECT_TRUE(decoded.ok()) << decoded.error.toStdString();
  EXPECT_EQ(decoded.text, kIndependentKrcText);
}

// DES has no check of its own and turns a wrong key into other bytes without complaint. The
// failure shows only when those bytes are not a zlib stream.
TEST(QrcDecode, WrongKeyGivesEmptyText) {
  QByteArray zlib = zlibOf(kQrcText.toUtf8());
  // 13 bytes get 3 zeros and 16 get none; without the outer "% 8" a full length would get a
  // needless eighth block of zeros.
  zlib += QByteArray((8 - zlib.size() % 8) % 8, '\0');
  const auto decoded = decodeQrc(qrcHexOf(zlib, exampleQrcKeys()), publicQrcKeys());
  EXPECT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.text, QString());
}

TEST(QrcDecode, MalformedInputGivesEmptyTextAndAReason) {
  const QrcKeys keys = publicQrcKeys();
  // Enciphers with the right keys, so that these inputs pass the hexadecimal and DES stages and
  // fail only at zlib or UTF-8.
  auto enciphered = [&](const QByteArray& bytes) {
    QByteArray padded = bytes + QByteArray((8 - bytes.size() % 8) % 8, '\0');
    return qrcHexOf(padded, keys);
  };
  // C3 opens a two-byte character but 28 cannot continue one, so the stream inflates well and only
  // the text is refused.
  QByteArray badUtf8 = zlibOf(QByteArray("ok \xC3\x28 bad"));
  const QByteArray whole = zlibOf(kQrcText.toUtf8());
  struct Case {
    const char* name;
    QString input;
  } cases[] = {
      {"empty", QString()},
      {"odd length", QStringLiteral("0123456789abcdef0")},
      {"not hex", QStringLiteral("0123456789abcdeg")},
      {"not a multiple of 8 bytes", QStringLiteral("0123456789ab")},
      {"not zlib", enciphered(QByteArray(32, 'x'))},
      {"raw deflate", enciphered(rawDeflateOf(kQrcText.toUtf8()))},
      {"truncated zlib", enciphered(whole.left(whole.size() / 2))},
      {"bad utf-8", enciphered(badUtf8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = decodeQrc(c.input, keys);
    EXPECT_EQ(decoded.text, QString());
    EXPECT_FALSE(decoded.error.isEmpty());
  }
}

TEST(KrcDecode, RoundTripsAcrossTheKeyWrap) {
  // The empty language tag is no error here, because decodeKrc returns the text without parsing
  // it.
  const QString text = QStringLiteral("[language:]\n[0,1000]<0,500,0>你<500,500,0>好\n").repeated(20);
  const QByteArray payload = krcPayloadOf(zlibOf(text.toUtf8()), publicKrcKey());
  const auto decoded = decodeKrc(payload, publicKrcKey());
  EXPECT_TRUE(decoded.ok()) << decoded.error.toStdString();
  EXPECT_EQ(decoded.text, text);
}

TEST(KrcDecode, ByteSixteenUsesKeyByteZeroAgain) {
  // A key whose byte 0 differs from every other: only a wrap at 16 decodes.
  KrcKey key{};
  for (int i = 0; i < 16; ++i) key[std::size_t(i)] = std::uint8_t(i == 0 ? 0xA5 : i);
  QByteArray text;
  for (int i = 0; i < 200; ++i) text.append(char('a' + (i * 7) % 26));
  const QByteArray zlib = zlibOf(text);
  // A stream of 16 bytes or fewer would never reach the wrap, and the test would pass without
  // showing anything.
  ASSERT_GT(zlib.size(), 16);
  EXPECT_EQ(decodeKrc(krcPayloadOf(zlib, key), key).text, QString::fromLatin1(text));
}

TEST(KrcDecode, MalformedInputFailsWithAReason) {
  const KrcKey key = publicKrcKey();
  const QByteArray text = QByteArrayLiteral("[0,1000]<0,500,0>a");
  const QByteArray whole = zlibOf(text);
  // Cutting 3 bytes leaves the compressed data whole and hits only the 4-byte checksum at the end
  // of the zlib stream, so even an incomplete trailer must be refused.
  struct Case {
    const char* name;
    QByteArray payload;
  } cases[] = {
      {"not base64", QByteArrayLiteral("@@@not base64@@@")},
      {"shorter than the header", QByteArrayLiteral("krc").toBase64()},
      {"header only", QByteArrayLiteral("krc1").toBase64()},
      {"raw deflate", krcPayloadOf(rawDeflateOf(text), key)},
      {"truncated", krcPayloadOf(whole.left(whole.size() - 3), key)},
      {"bad utf-8", krcPayloadOf(zlibOf(QByteArray("\xFF\xFE")), key)},
      {"wrong key", krcPayloadOf(whole, KrcKey{})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = decodeKrc(c.payload, key);
    EXPECT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.text, QString());
  }
}

TEST(KrcDecode, TextFormTakesTheKeyAsSixteenBytes) {
  const KrcKey key = publicKrcKey();
  const QByteArray keyBytes(reinterpret_cast<const char*>(key.data()), 16);
  const QByteArray payload = krcPayloadOf(zlibOf("[0,1000]<0,500,0>a"), key);
  QString error;
  EXPECT_EQ(decodeKrcText(payload, keyBytes, &error), QStringLiteral("[0,1000]<0,500,0>a"));
  // A key of 15 bytes must be turned down by its size, before any byte is looked up in it.
  EXPECT_EQ(decodeKrcText(payload, keyBytes.left(15), &error), std::nullopt);
  EXPECT_FALSE(error.isEmpty());
  // Emptied so that the message from the short key cannot satisfy the check after the next call.
  error.clear();
  EXPECT_EQ(decodeKrcText("@@@", keyBytes, &error), std::nullopt);
  EXPECT_FALSE(error.isEmpty());
}

TEST(LyricInflate, RefusesOutputBeyondTheCap) {
  QString error;
  // One byte over the cap is enough to be refused. Zeros compress to a tiny fraction of their
  // size, so the limit has to be applied to what comes out, not to the length of the input.
  const QByteArray bomb = zlibOf(QByteArray(kMaxInflatedLyricBytes + 1, '\0'));
  EXPECT_FALSE(inflateZlib(bomb, &error).has_value());
  EXPECT_FALSE(error.isEmpty());
  // A small stream of the same zeros must still pass, which ties the refusal above to the size.
  EXPECT_TRUE(inflateZlib(zlibOf(QByteArray(1024, '\0')), &error).has_value());
}
