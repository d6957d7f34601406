#pragma once

// The lyric cache and the loading of the current track's lyric.
//
// The cache is one folder (the "lyricPath" setting) with at most one file per
// track, named by the track's hash in decimal:
//   <hash>.qrc  JSON {"content": QRC text, "transContent": translation or null}
//   <hash>.krc  decoded KRC text
//   <hash>.lrc  LRC text (a Netease lyric: lyric text, then its translation)
// Loading tries .qrc, .krc, .lrc in this order.
//
// Threading: everything is called on the UI thread. Reads are synchronous
// (lyric files are small; a file over 16 MB is refused). `checkLyrics` hands
// the write to one background writer, so writes happen in call order and a
// later store for a track always wins; its future completes when the file is
// written or the attempt has failed. Failures are logged, never thrown,
// except by `lyricPathSync`, whose caller wants to know.
//
// Bad cache files (unreadable, binary, empty, no timed line, a ".qrc" that is
// not the JSON object, more than kMaxLyricLines lines) are logged and passed over: the next file in the load
// order is tried, and a track without a usable file gets the empty lyric. A
// ".qrc" file that holds plain QRC text (a side-car stored unchanged) is read
// as QRC. A ".krc" whose language tag does not decode keeps its lines without
// translations.
//
// The player, on every track change:
//   lyric_service::updateLyric(QString::number(audio.hash));
// The top-bar line:
//   lyric_service::watchLyric(positionStream).listen(widget, [](const LyricLineEvent& e) { … });

#include "lyrics/krc.h"
#include "lyrics/lrc.h"
#include "lyrics/lyric.h"
#include "lyrics/lyric_tool.h"
#include "lyrics/qrc.h"
#include "foundation/state.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>

#include <chrono>
#include <concepts>
#include <memory>
#include <optional>

namespace lyric_service {

using lumo::Lyric;
using lumo::LyricLinePtr;
using lumo::LyricPosition;

// One emission of `watchLyric`: the index of the new current line and the line.
struct LyricLineEvent {
  int index = 0;
  LyricLinePtr line;
};

// The cache folder: the "lyricPath" setting.
QString lyricFolder();

// The file-name stem a name stands for: any folder part and the final
// extension dropped ("a/b/123.mp3" -> "123"); empty when nothing usable is left.
QString cacheName(const QString& name);

// No lyric comes near this size; a bigger file is not a lyric and would
// only stall whoever parses it.
inline constexpr qint64 kMaxLyricFileBytes = 16 * 1024 * 1024;

// No song's lyric has this many lines (a long one has a few hundred); a
// lyric with more is refused, as every shown line costs the lyric page.
inline constexpr int kMaxLyricLines = 20000;

// The bytes of a lyric file (a cache file or a side-car), or none with the
// reason in `error` when it cannot be read or is over kMaxLyricFileBytes.
// Any thread.
std::optional<QByteArray> readLyricFile(const QString& path, QString* error = nullptr);

// The track's cached lyric, or the empty `Lrc` when it has none. Synchronous.
Lyric loadLyric(const QString& name);

// Loads the track's cached lyric into `lumo::lyricProvider()` as a new
// `LyricTool`. The file is read and parsed, and the tool built, on a worker
// (a big lyric takes a while); the tool goes in on the UI thread, unless
// another updateLyric came meanwhile. A track whose lyric file is refused
// for its size (bytes or lines) says so in a toast as its empty lyric goes in.
void updateLyric(const QString& name);

// A lyric of this many lines or more, once another has replaced it, makes
// updateLyric ask the allocator for its pages back a second later (off the
// UI thread): the views have let go of it by then, and a lyric of 20,000
// lines weighs some 40 MiB. `setGiveBack` replaces what is asked (tests)
// and returns what was.
inline constexpr int kBigLyricLines = 2000;
std::function<void()> setGiveBack(std::function<void()> giveBack);

// Makes `bytes` the track's cache file `cacheName(name)` + `extension` in
// `folder`: the new file is written atomically first, and only then are the
// track's files with the other two extensions removed, so a failed write
// leaves the old lyric in place. `Flush::no` skips flushing to the disk (the
// library scan writes thousands of files it can always make again).
// Thread-safe: it reads no settings. False (logged) on failure.
enum class Flush { toDisk, no };
bool replaceCacheFile(const QString& folder, const QString& name, const QByteArray& bytes, const QString& extension,
                      Flush flush = Flush::toDisk);

// As `replaceCacheFile` without flushing, for the library scan: when the
// track's only cache file is already `extension` holding exactly `bytes`,
// nothing is written. The check and the write hold the track's lock, and the
// check tells which of the other files to remove.
bool refreshCacheFile(const QString& folder, const QString& name, const QByteArray& bytes, const QString& extension);

// Stores `text` as the track's cache file with `extension` (".lrc", ".krc"
// or ".qrc"). The new file is written atomically first; only then are the
// track's files with the other two extensions removed, so a failed write
// leaves the old lyric in place.
QFuture<void> checkLyrics(const QString& name, const QString& text, const QString& extension);

// Stores a lyric under the extension of its kind: a `Qrc` as the JSON object
// of its two texts, a `Krc` as ".krc", anything else as ".lrc".
QFuture<void> storeLyric(const QString& name, const Lyric& lyric);

// The ".qrc" file text: {"content":…,"transContent":…} compact, in this order,
// non-ASCII characters as they are.
QString qrcCacheText(const QString& content, const std::optional<QString>& transContent);

// The track's ".lrc" cache file parsed without a separator (translation lines
// stay lines of their own), or none when there is no such file. Throws
// `lumo::LyricError` when the file exists but cannot be read.
std::optional<lumo::Lrc> lyricPathSync(const QString& name);

// Parses the bytes of a cache file with the given extension. Never throws;
// `problem` receives why a file gave no lyric or lost its translations. A
// lyric of more than kMaxLyricLines lines gives the empty lyric (a file of
// many times that many text lines is not parsed at all); `tooLong` then
// reads true.
Lyric parseCacheFile(const QByteArray& bytes, const QString& extension, QString* problem = nullptr,
                     bool* tooLong = nullptr);

// The top-bar line at `position` (cut to whole milliseconds) plus 200 ms in
// the tool that `lyricProvider` holds now, whether or not it changed. For a
// top bar that comes back (shown again after the lyric page, or built anew
// by a theme switch): the line moved on while it did not look, and the
// lookup of `watchLyric` reports only a change.
LyricLineEvent topBarLineAt(LyricPosition position);

namespace detail {
// One position event of the top bar: `topBarLineAt`, when the line changed
// since the last lookup by anyone.
std::optional<LyricLineEvent> topBarLine(LyricPosition position);
}  // namespace detail

// The top-bar lyric: for each position of `positions`, the (index, line) of
// the current line when it changed since the last lookup by anyone; nothing
// otherwise. Meant to be listened to once: it subscribes to `positions` at
// once, looks lines up only while it has a listener, ends when `positions`
// ends, and cancelling its last listener cancels the position subscription.
// `T` is any duration type of the player.
template <typename T>
  requires std::convertible_to<T, LyricPosition>
lumo::Stream<LyricLineEvent> watchLyric(const lumo::Stream<T>& positions) {
  lumo::StreamController<LyricLineEvent> out;
  auto subscription = std::make_shared<lumo::StreamSubscription>();
  // Only the position stream holds the output (through its listener), and
  // only until the subscription ends: no cycle keeps either alive.
  *subscription = positions.listen(
      nullptr,
      [out](const T& position) mutable {
        // A lookup moves the shared current line: none while nobody listens.
        if (!out.hasListener()) return;
        if (auto event = detail::topBarLine(LyricPosition(position))) out.add(*event);
      },
      [out](const QString& error) mutable { out.addError(error); },
      [out, subscription]() mutable {
        out.close();
        subscription->cancel();
      });
  out.setOnCancel([subscription] { subscription->cancel(); });
  return out.stream();
}

}  // namespace lyric_service
