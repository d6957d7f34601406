#pragma once

// What the benchmarks of the real program share: a home (profile) seeded as
// a user's, the benchmarks' build of the player (`lumo-bench-driven`, the
// program with bench/app/driver attached) started in it on a private X
// server with the steps it is to take, its marks read as they come, and the
// bare player (`lumo-bench-bare-player`) it is set against.

#include "database/records.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace bench {

// The environment of a program in `home`: HOME, a private runtime folder,
// none of the XDG folders of the benchmark's own environment.
QProcessEnvironment homeEnvironment(const QProcessEnvironment& base, const QString& home);

// The library database the player opens in `home`.
QString databaseFolder(const QString& home);

// The lyric cache file of a track (its hash) in `home`: a word-timed QRC
// with its translation, as the cache stores one.
bool storeQrcLyric(const QString& home, qint64 hash, const QString& qrc, const QString& translation);

// A word-timed lyric of `seconds`: lines of 8 words every 3 s, a 7 s gap
// every 20 lines, a translation each (QRC text and its LRC translation).
std::pair<QString, QString> wordTimedLyric(int seconds);

// Makes a sine tone of `seconds` as an mp3 at `file` (ffmpeg).
bool makeTone(const QString& file, int seconds);

// Seeds `home` as a user's who was playing `playing` (a real audio file)
// when the program last ended: the library holds `libraryTracks` made
// tracks (support/bench_tracks.h) and `playing`; the queue (list 2) is
// `playing` and then `queueTracks - 1` made ones; the recent list holds it,
// newest. The player restores that queue and track at start, paused.
bool seedPlayingHome(const QString& home, const Audio& playing, int libraryTracks, int queueTracks);

// One of the program's marks (bench_driver.h).
struct Mark {
  double wallMs = -1;
  double cpuSeconds = 0;
  long residentKiB = -1;
  QString paints;  // the paint counts since the mark before, when asked for
  double residentMiB() const { return residentKiB / 1024.0; }
};

// The CPU share between two marks, in % of one core.
double cpuShare(const Mark& from, const Mark& to);

// A program started with `steps` (LUMO_BENCH_STEPS) and the environment
// given; it is ended (SIGTERM, then killed) when this goes.
class DrivenProgram {
 public:
  DrivenProgram(const QString& program, QProcessEnvironment env, const QStringList& steps,
                const QStringList& arguments = {});
  ~DrivenProgram();
  DrivenProgram(const DrivenProgram&) = delete;
  DrivenProgram& operator=(const DrivenProgram&) = delete;

  // Turns the event loop until the mark `name` has come (or `timeoutMs`
  // passed, or the program ended: none then).
  std::optional<Mark> waitFor(const QString& name, int timeoutMs);
  // A line "bench-NAME VALUE" the program printed (the first), or none.
  std::optional<QString> value(const QString& name) const;
  qint64 pid() const { return process_.processId(); }

 private:
  void readLines();
  QProcess process_;
  QByteArray pending_;
  QList<std::pair<QString, Mark>> marks_;
  QList<QByteArray> lines_;
};

}  // namespace bench
