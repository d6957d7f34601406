/*
 * Runs a program as a child process in a prepared home folder and collects the figures it prints.
 * The free functions fill that home before the start: environment, settings, lyrics, a tone file
 * and a database with a queue. The constructor then passes the steps through an environment
 * variable and starts the program. Its standard output goes through readLines, which keeps each
 * complete line in lines_ and turns mark lines into marks_. waitFor pumps that output until a mark
 * turns up, while value only searches what has already been read.
 */
#include "support/driven_program.h"

#include "database/database_service.h"
#include "database/enums.h"
#include "platform/key_store.h"
#include "support/bench_tracks.h"
#include "support/fresh_profile.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace bench {

// The XDG folders are removed so that inherited ones cannot lead the program out of `home`. An
// existing settings file is left alone, so a home can serve several runs.
QProcessEnvironment homeEnvironment(const QProcessEnvironment& base, const QString& home) {
  QProcessEnvironment env = base;
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR", "QT_QPA_PLATFORM",
                           "DBUS_SESSION_BUS_ADDRESS"})
    env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("HOME"), home);
  const QString runtime = home + QStringLiteral("/.runtime");
  QDir().mkpath(runtime);
  // The XDG runtime folder has to be accessible to its owner only.
  QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  const QString settings = home + QStringLiteral("/.config/lumo-music/settings.ini");
  if (!QFile::exists(settings)) {
    QDir().mkpath(home + QStringLiteral("/.config/lumo-music"));
    lumo::test::pinInterfaceLanguage(settings);
  }
  return env;
}

QString databaseFolder(const QString& home) { return home + QStringLiteral("/Documents/database"); }

bool storeQrcLyric(const QString& home, qint64 hash, const QString& qrc, const QString& translation) {
  const QString folder = home + QStringLiteral("/Documents/lyrics");
  QDir().mkpath(folder);
  QFile f(folder + QStringLiteral("/%1.qrc").arg(hash));
  if (!f.open(QIODevice::WriteOnly)) return false;
  const QJsonObject o{{QStringLiteral("content"), qrc}, {QStringLiteral("transContent"), translation}};
  return f.write(QJsonDocument(o).toJson(QJsonDocument::Compact)) > 0;
}

std::pair<QString, QString> wordTimedLyric(int seconds) {
  QString text, trans;
  qint64 start = 0;
  for (int i = 0; start < seconds * 1000LL; ++i) {
    if (i % 20 == 19) start += 7000;
    text += QStringLiteral("[%1,2800]").arg(start);
    for (int w = 0; w < 8; ++w) text += QStringLiteral("词语%1 (%2,350)").arg(w).arg(start + w * 350);
    text += QLatin1Char('\n');
    trans += QStringLiteral("[%1:%2.%3]第%4行的翻译\n")
                 .arg(start / 60000, 2, 10, QLatin1Char('0'))
                 .arg(start / 1000 % 60, 2, 10, QLatin1Char('0'))
                 .arg(start % 1000 / 10, 2, 10, QLatin1Char('0'))
                 .arg(i);
    start += 3000;
  }
  return {text, trans};
}

bool makeTone(const QString& file, int seconds) {
  QProcess ff;
  ff.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                      QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                      QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), file});
  return ff.waitForFinished(300000) && ff.exitCode() == 0;
}

bool seedPlayingHome(const QString& home, const Audio& playing, int libraryTracks, int queueTracks) {
  // Declared before the database, which gets a bare pointer to it, so it is destroyed after it.
  auto keys = platform::makeMemoryKeyStore();
  AppDatabase db(databaseFolder(home), keys.get());
  QList<Audio> library{playing};
  library += makeTracks(0, libraryTracks);
  // Batches of 5000, the last one shorter: 12,001 tracks go in as 5000, 5000 and 2001.
  for (qsizetype first = 0; first < library.size(); first += 5000)
    QCoro::waitFor(db.insertItems(ListNumber::library, library.mid(first, 5000)));
  QList<Audio> queue{playing};
  // `playing` counts as one of queueTracks, so 0 or 1 leaves it alone in the queue.
  queue += makeTracks(0, std::max(0, queueTracks - 1));
  QCoro::waitFor(db.updatePlayListItems(queue));
  QCoro::waitFor(db.updateRecentItem(playing));
  QCoro::waitFor(db.close());
  return true;
}

// Percent of one core: 0.5 CPU seconds over 5000 ms of wall time gives 10. Marks with no time
// between them give 0.
double cpuShare(const Mark& from, const Mark& to) {
  const double wall = (to.wallMs - from.wallMs) / 1000.0;
  return wall > 0 ? (to.cpuSeconds - from.cpuSeconds) / wall * 100.0 : 0;
}

DrivenProgram::DrivenProgram(const QString& program, QProcessEnvironment env, const QStringList& steps,
                             const QStringList& arguments) {
  env.insert(QStringLiteral("LUMO_BENCH_STEPS"), steps.join(QLatin1Char(';')));
  process_.setProcessEnvironment(env);
  // Its log is shown with LUMO_BENCH_TRACE, else dropped (a full pipe would stall it).
  if (qEnvironmentVariableIsSet("LUMO_BENCH_TRACE")) process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  else process_.setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_, [this] { readLines(); });
  process_.start(program, arguments);
  // A failed start is not reported here; it shows when waitFor finds the process not running and
  // returns nullopt.
  process_.waitForStarted(10000);
}

DrivenProgram::~DrivenProgram() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(10000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

void DrivenProgram::readLines() {
  pending_ += process_.readAllStandardOutput();
  // A read can end in the middle of a line; the rest stays in pending_ until its newline arrives.
  for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
    const QByteArray line = pending_.left(end);
    pending_.remove(0, end + 1);
    lines_.append(line);
    const QList<QByteArray> words = line.split(' ');
    if (words.value(0) == "bench-mark" && words.size() >= 5) {
      Mark m;
      for (const QByteArray& w : words.mid(2)) {
        if (w.startsWith("wall=")) m.wallMs = w.mid(5).toDouble();
        else if (w.startsWith("cpu=")) m.cpuSeconds = w.mid(4).toDouble();
        else if (w.startsWith("rss=")) m.residentKiB = w.mid(4).toLong();
      }
      marks_.append({QString::fromUtf8(words[1]), m});
    } else if (words.value(0) == "bench-paints" && !marks_.isEmpty()) {
      // 13 is the length of "bench-paints " with its space. The line belongs to the latest mark.
      marks_.last().second.paints = QString::fromUtf8(line.mid(13));
    }
  }
}

std::optional<Mark> DrivenProgram::waitFor(const QString& name, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  for (;;) {
    readLines();
    // The search starts at the oldest mark, so one already passed returns at once and a repeated
    // name gives its first occurrence.
    for (const auto& [n, m] : marks_)
      if (n == name) {
        // Its paint line follows it at once.
        if (qEnvironmentVariableIsSet("LUMO_BENCH_PAINTS")) {
          process_.waitForReadyRead(200);
          readLines();
          // readLines may have appended to marks_ and moved its entries, so the mark is looked up
          // again instead of using `m`.
          for (const auto& [n2, m2] : marks_)
            if (n2 == name) return m2;
        }
        return m;
      }
    // Checked after the search, so a mark printed just before the program exits is still found.
    if (process_.state() == QProcess::NotRunning || t.elapsed() > timeoutMs) return std::nullopt;
    process_.waitForReadyRead(100);
  }
}

// The first matching line wins. The space ending the prefix keeps a name from matching a longer
// one.
std::optional<QString> DrivenProgram::value(const QString& name) const {
  const QByteArray prefix = "bench-" + name.toUtf8() + ' ';
  for (const QByteArray& line : lines_)
    if (line.startsWith(prefix)) return QString::fromUtf8(line.mid(prefix.size()));
  return std::nullopt;
}

}  // namespace bench
