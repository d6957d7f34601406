#pragma once

// Track identity: the two hash functions that give a track its `hash`, the
// file-name rule for titles and the index letter of a title.
//
// The hashes are stored in the database and name the lyric cache files, so
// their results are fixed forever:
//   stringHash("abc") == 756227931, stringHash("中") == 77853423,
//   stringHash("") == 1, stringHash(std::nullopt) == 2011,
//   intHash(1) == 11601, intHash(0) == 0, intHash(123456789) == 924358120.
//
// Key text of each source (numbers in decimal, an absent value as "null"):
//   local     0  the file's full path
//   bilibili  1  author-part-duration-pic}<Bilibili>cid
//   netease   2  "Nete" + mark + "-" + song id
//   alist     3  the file's SHA-1          webdav 4  the ETag ("" when none)
//   baidu     5  intHash(fs_id)            aliyun 6  the content hash
//   pan123    7  the Etag                  quark  8  the fid
//   jellyfin  9 / emby 11  the item Id     navidrome 10  the song id
//   subsonic 12  "subsonicsong" + song id
//
// Pure functions; `getLetterFromTitle` may be called from any thread (the
// shared transliterator is guarded).

#include <QString>

#include <optional>

// Jenkins one-at-a-time over the UTF-16 code units, final mix, low 30 bits,
// 0 mapped to 1. Result in 1..1073741823.
qint64 stringHash(const QString& text);
// An absent text hashes to 2011.
qint64 stringHash(const std::optional<QString>& text);

// (v as unsigned 64) * 11601 as 128 bits, high XOR low, upper 32 bits XORed
// into the lower, low 30 bits. 0 stays 0.
qint64 intHash(qint64 value);

// The text form of a key part: the text itself, or "null" when absent.
QString keyText(const std::optional<QString>& text);
QString keyText(const std::optional<qint64>& number);

// Title from a file name: the part after the last "/" (trailing "/" ignored),
// without its extension when it has a "." that is not its first character.
// "a/b/Song.mp3" -> "Song", "Mr. Brightside" -> "Mr", ".hidden" -> ".hidden".
QString titleFromFileName(const QString& name);

// The A-Z index letter of a title: "" for an absent or empty title; a-z
// upper-cased; A-Z as is; a Chinese character gives the upper-cased first
// letter of its pinyin reading ("" when it has none); a blank gives "";
// anything else gives itself upper-cased.
QString getLetterFromTitle(const std::optional<QString>& title);

// Builds the transliterator the letter of a Chinese title needs (a few MiB
// and a few hundred ms) on a worker thread, and returns at once; without it
// the first Chinese title builds it on the thread that asks. Start-up calls
// it once it has settled when a media server is signed in, or at a media
// server's sign-in. Once asked for this way, it stays for the process.
void prepareTitleLetters();
// Builds that transliterator on the calling thread unless it is there; unlike
// the above it is not kept (releaseTitleLetters gives it back).
void buildTitleLetters();
// Whether that transliterator has been built (by the above or by a letter).
bool titleLettersReady();
// Gives the transliterator back, unless `prepareTitleLetters` asked for it:
// a scan builds it for its Chinese titles and has no use for it after. The
// next Chinese title builds it again.
void releaseTitleLetters();
