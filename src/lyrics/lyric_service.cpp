#include "lyrics/lyric_service.h"

#include "foundation/cache_file.h"
#include "foundation/future_ops.h"
#include "foundation/log.h"
#include "foundation/storage.h"
#include "foundation/toast.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMutex>
#include <QSaveFile>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>
#include <QPromise>

#include <algorithm>
#include <array>

#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace lyric_service {

using lumo::Krc;
using lumo::Lrc;
using lumo::LyricError;
using lumo::Qrc;

namespace {

const std::array<QString, 3>& loadOrder() {
  static const std::array<QString, 3> order{QStringLiteral(".qrc"), QStringLiteral(".krc"), QStringLiteral(".lrc")};
  return order;
}

// The order in which a store removes the other files of a track.
const std::array<QString, 3>& removeOrder() {
  static const std::array<QString, 3> order{QStringLiteral(".lrc"), QStringLiteral(".qrc"), QStringLiteral(".krc")};
  return order;
}

// One writer thread: stores run in call order, so the last store for a track
// wins. Made on first use and kept for the process; stores still queued when
// the application quits are finished first, so a chosen lyric is not lost.
QThreadPool& writer() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(1);
    if (auto* app = QCoreApplication::instance())
      QObject::connect(app, &QCoreApplication::aboutToQuit, [p] { p->waitForDone(10'000); });
    return p;
  }();
  return *pool;
}

// The base path of a track's cache files, or empty (logged) when there is none.
QString basePath(const QString& name, const char* action) {
  const QString folder = lyricFolder();
  if (folder.isEmpty()) {
    Log::e(QStringLiteral("lyric cache: %1 %2: no lyric folder is set").arg(QLatin1String(action), name));
    return {};
  }
  const QString stem = cacheName(name);
  if (stem.isEmpty()) {
    Log::e(QStringLiteral("lyric cache: %1: \"%2\" names no track").arg(QLatin1String(action), name));
    return {};
  }
  return QDir(folder).filePath(stem);
}

QString jsonString(const QString& s) {
  QString out;
  out.reserve(s.size() + 2);
  out += QLatin1Char('"');
  for (const QChar c : s) {
    switch (c.unicode()) {
      case '"': out += QLatin1String("\\\""); break;
      case '\\': out += QLatin1String("\\\\"); break;
      case '\b': out += QLatin1String("\\b"); break;
      case '\f': out += QLatin1String("\\f"); break;
      case '\n': out += QLatin1String("\\n"); break;
      case '\r': out += QLatin1String("\\r"); break;
      case '\t': out += QLatin1String("\\t"); break;
      default:
        if (c.unicode() < 0x20)
          out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
          out += c;
    }
  }
  out += QLatin1Char('"');
  return out;
}

Lyric parseQrcFile(const QString& text, QString* problem) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error == QJsonParseError::NoError && doc.isObject()) {
    const QJsonObject object = doc.object();
    const QJsonValue content = object.value(QLatin1String("content"));
    if (!content.isString()) {
      if (problem) *problem = QStringLiteral("the .qrc object has no \"content\" text");
      return Lrc::empty();
    }
    const QJsonValue trans = object.value(QLatin1String("transContent"));
    std::optional<QString> transContent;
    if (trans.isString()) {
      transContent = trans.toString();
    } else if (!trans.isNull() && !trans.isUndefined() && problem) {
      *problem = QStringLiteral("the .qrc \"transContent\" is not a text; read without translation");
    }
    return Qrc::fromQrcText(content.toString(), transContent);
  }
  // A side-car ".qrc" stored as it came is plain QRC text, not the object.
  Qrc plain = Qrc::fromQrcText(text);
  if (plain.isEmpty() && problem)
    *problem = QStringLiteral("not the .qrc JSON object (%1) nor QRC text").arg(error.errorString());
  return plain;
}

}  // namespace

QString lyricFolder() { return sLyricPath().get(); }

std::optional<QByteArray> readLyricFile(const QString& path, QString* error) {
  auto fail = [error](const QString& reason) -> std::optional<QByteArray> {
    if (error) *error = reason;
    return std::nullopt;
  };
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
  if (file.size() > kMaxLyricFileBytes) return fail(QStringLiteral("%1 bytes is too large for a lyric").arg(file.size()));
  // QIODevice::read(n) allocates n bytes up front: asking for the limit would
  // map and unmap 16 MiB per lyric. Read what the file says it holds (and
  // one byte more, to see a file that grew), then in small steps to the end.
  QByteArray bytes;
  qint64 step = std::clamp<qint64>(file.size() + 1, 1, kMaxLyricFileBytes + 1);
  while (bytes.size() <= kMaxLyricFileBytes) {
    const QByteArray part = file.read(std::min<qint64>(step, kMaxLyricFileBytes + 1 - bytes.size()));
    if (part.isEmpty()) break;
    bytes += part;
    step = 64 * 1024;
  }
  if (bytes.size() > kMaxLyricFileBytes) return fail(QStringLiteral("too large for a lyric"));
  if (file.error() != QFileDevice::NoError) return fail(file.errorString());
  return bytes;
}

QString cacheName(const QString& name) {
  const QString stem = QFileInfo(name).completeBaseName();
  if (stem == QLatin1String(".") || stem == QLatin1String("..")) return {};
  return stem;
}

namespace {

// The writer thread and the scan's workers store lyrics at once. Two stores
// for one track must not interleave (each would remove the other's file
// after writing its own): the write and the removals hold the track's lock.
QMutex& trackLock(const QString& base) {
  static std::array<QMutex, 64> locks;
  return locks[qHash(base) % locks.size()];
}

bool fileExists(const QString& path) { return ::access(QFile::encodeName(path).constData(), F_OK) == 0; }

bool holdsBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) && f.size() == bytes.size() && f.readAll() == bytes;
}

// The track's base path in `folder`, or empty (logged) when there is none.
QString cacheBase(const QString& folder, const QString& name) {
  const QString stem = cacheName(name);
  if (folder.isEmpty() || stem.isEmpty()) {
    Log::e(QStringLiteral("lyric cache: store %1: no lyric folder or track name").arg(name));
    return {};
  }
  return QDir(folder).filePath(stem);
}

}  // namespace

bool refreshCacheFile(const QString& folder, const QString& name, const QByteArray& bytes, const QString& extension) {
  const QString base = cacheBase(folder, name);
  if (base.isEmpty()) return false;
  const QString target = base + extension;
  QMutexLocker lock(&trackLock(base));
  QStringList others;
  for (const QString& other : removeOrder()) {
    if (other != extension && fileExists(base + other)) others << base + other;
  }
  if (others.isEmpty() && holdsBytes(target, bytes)) return true;
  QString error;
  // The folder is made before a scan's reads; it is made again only if it
  // went meanwhile (the cache cleared during the scan).
  if (!cache_file::writeAtomically(target, bytes, &error) &&
      (!QDir().mkpath(folder) || !cache_file::writeAtomically(target, bytes, &error))) {
    Log::e(QStringLiteral("lyric cache: cannot write %1: %2").arg(target, error));
    return false;
  }
  // Only now that the new lyric is safe do the track's other files go.
  for (const QString& path : std::as_const(others)) {
    QFile old(path);
    if (!old.remove() && old.exists()) {
      Log::e(QStringLiteral("lyric cache: cannot remove %1: %2").arg(path, old.errorString()));
      return false;
    }
  }
  return true;
}

bool replaceCacheFile(const QString& folder, const QString& name, const QByteArray& bytes, const QString& extension,
                      Flush flush) {
  const QString base = cacheBase(folder, name);
  if (base.isEmpty()) return false;
  const QString target = base + extension;
  QMutexLocker lock(&trackLock(base));
  if (!QDir().mkpath(folder)) {
    Log::e(QStringLiteral("lyric cache: cannot create the folder of %1").arg(target));
    return false;
  }
  if (flush == Flush::toDisk) {
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !cache_file::commit(file)) {
      Log::e(QStringLiteral("lyric cache: cannot write %1: %2").arg(target, file.errorString()));
      return false;
    }
  } else {
    QString error;
    if (!cache_file::writeAtomically(target, bytes, &error)) {
      Log::e(QStringLiteral("lyric cache: cannot write %1: %2").arg(target, error));
      return false;
    }
  }
  // Only now that the new lyric is safe do the track's other files go.
  for (const QString& other : removeOrder()) {
    if (other == extension) continue;
    QFile old(base + other);
    if (old.exists() && !old.remove()) {
      Log::e(QStringLiteral("lyric cache: cannot remove %1: %2").arg(old.fileName(), old.errorString()));
      return false;
    }
  }
  return true;
}

Lyric parseCacheFile(const QByteArray& bytes, const QString& extension, QString* problem, bool* tooLong) {
  if (tooLong) *tooLong = false;
  const QString text = lumo::decodeLyricText(bytes);
  if (text.trimmed().isEmpty()) {
    if (problem) *problem = QStringLiteral("the file is empty");
    return Lrc::empty();
  }
  if (text.contains(QChar(0))) {
    if (problem) *problem = QStringLiteral("the file is binary, not lyric text");
    return Lrc::empty();
  }
  const auto refuse = [problem, tooLong](qint64 lines) {
    if (tooLong) *tooLong = true;
    if (problem)
      *problem = QStringLiteral("%1 lines, more than any lyric has (at most %2): refused").arg(lines).arg(kMaxLyricLines);
    return Lyric(Lrc::empty());
  };
  // A line may carry several time stamps, and a translation adds lines, so
  // only a text far above the cap is refused before it is parsed.
  if (const qint64 textLines = text.count(QLatin1Char('\n')) + (text.endsWith(QLatin1Char('\n')) ? 0 : 1);
      textLines > 4 * qint64(kMaxLyricLines))
    return refuse(textLines);

  QString translationProblem;
  Lyric lyric = Lrc::empty();
  if (extension == QLatin1String(".qrc")) {
    lyric = parseQrcFile(text, &translationProblem);
  } else if (extension == QLatin1String(".krc")) {
    lyric = Krc::fromKrcText(text, &translationProblem);
    if (!translationProblem.isEmpty()) translationProblem += QStringLiteral("; read without translations");
  } else {
    lyric = Lrc::fromLrcText(text, lumo::lyricSeparator());
  }
  if (lyric.lines().size() > kMaxLyricLines) return refuse(lyric.lines().size());
  if (problem) {
    if (lyric.isEmpty())
      *problem = translationProblem.isEmpty() ? QStringLiteral("no timed lyric line in the file") : translationProblem;
    else
      *problem = translationProblem;
  }
  return lyric;
}

namespace {

// A track's lyric as loaded, and what to tell the user when its only
// lyric file was refused for its size (the log alone would leave the page
// saying "无歌词" as if there were none).
struct Loaded {
  Lyric lyric = Lrc::empty();
  QString refusal;
};

// The lyric of the cache files at `base` (a path without extension). Reads
// no settings: runs on workers.
Loaded loadLyricAt(const QString& base) {
  Loaded out;
  for (const QString& extension : loadOrder()) {
    const QString path = base + extension;
    const QFileInfo info(path);
    if (!info.isFile()) continue;
    QString error;
    const auto bytes = readLyricFile(path, &error);
    if (!bytes) {
      Log::e(QStringLiteral("lyric cache: cannot read %1: %2").arg(path, error));
      if (info.size() > kMaxLyricFileBytes)
        out.refusal =
            QCoreApplication::translate("Lyrics", "歌词文件过大（%1 MB），未加载").arg(info.size() / (1024 * 1024));
      continue;
    }
    QString problem;
    bool tooLong = false;
    Lyric lyric = parseCacheFile(*bytes, extension, &problem, &tooLong);
    if (!problem.isEmpty()) Log::e(QStringLiteral("lyric cache: %1: %2").arg(path, problem));
    if (tooLong)
      out.refusal = QCoreApplication::translate("Lyrics", "歌词文件过大（超过 %1 行），未加载").arg(kMaxLyricLines);
    // A file that gives nothing must not hide a usable one later in the order.
    if (!lyric.isEmpty()) return {std::move(lyric), QString()};
  }
  return out;
}

quint64& lyricGeneration() {
  static quint64 generation = 0;
  return generation;
}

QObject* lyricContext() {
  static QObject context;
  return &context;
}

std::function<void()>& giveBack() {
  static std::function<void()> ask = [] {
#ifdef __GLIBC__
    auto trim = QtConcurrent::run([] { malloc_trim(0); });  // not awaited
    Q_UNUSED(trim);
#endif
  };
  return ask;
}

}  // namespace

Lyric loadLyric(const QString& name) {
  const QString base = basePath(name, "load");
  if (base.isEmpty()) return Lrc::empty();
  return loadLyricAt(base).lyric;
}

void updateLyric(const QString& name) {
  const quint64 generation = ++lyricGeneration();
  const QString base = basePath(name, "load");  // the setting is read here, on the UI thread
  struct Result {
    lumo::LyricToolPtr tool;
    QString refusal;
  };
  auto apply = [generation](const Result& result) {
    // A newer track's lyric is on its way: this one is stale.
    if (generation != lyricGeneration()) return;
    const lumo::LyricToolPtr& old = lumo::lyricProvider().read();
    const bool bigGoes = old && old->lyric().lines().size() >= kBigLyricLines;
    lumo::lyricProvider().set(result.tool);
    if (bigGoes) QTimer::singleShot(1000, lyricContext(), [] { giveBack()(); });
    if (!result.refusal.isEmpty()) Toast::showFailure(result.refusal, 3000);
  };
  // The tool is built with the lyric, off the UI thread.
  lumo::continueOn(lyricContext(), QtConcurrent::run([base]() -> Result {
    Loaded loaded = base.isEmpty() ? Loaded() : loadLyricAt(base);
    return {std::make_shared<lumo::LyricTool>(std::move(loaded.lyric)), loaded.refusal};
  }), apply);
}

std::function<void()> setGiveBack(std::function<void()> ask) { return std::exchange(giveBack(), std::move(ask)); }

QFuture<void> checkLyrics(const QString& name, const QString& text, const QString& extension) {
  if (std::find(loadOrder().begin(), loadOrder().end(), extension) == loadOrder().end()) {
    Log::e(QStringLiteral("lyric cache: store %1: \"%2\" is not a lyric extension").arg(name, extension));
    return QtFuture::makeReadyFuture();
  }
  // The folder is read here, on the UI thread; the writer only gets values.
  const QString folder = lyricFolder();
  if (basePath(name, "store").isEmpty()) return QtFuture::makeReadyFuture();

  // A promise of our own rather than QtConcurrent::run: waiting on a
  // QtConcurrent future may run the queued job at once on the waiting thread,
  // ahead of earlier stores for the same track.
  auto done = std::make_shared<QPromise<void>>();
  QFuture<void> future = done->future();
  done->start();
  writer().start([done, folder, name, bytes = text.toUtf8(), extension] {
    replaceCacheFile(folder, name, bytes, extension, Flush::toDisk);
    done->finish();
  });
  return future;
}

QString qrcCacheText(const QString& content, const std::optional<QString>& transContent) {
  return QStringLiteral("{\"content\":%1,\"transContent\":%2}")
      .arg(jsonString(content), transContent ? jsonString(*transContent) : QStringLiteral("null"));
}

QFuture<void> storeLyric(const QString& name, const Lyric& lyric) {
  switch (lyric.kind()) {
    case Lyric::Kind::qrc:
      return checkLyrics(name, qrcCacheText(lyric.content(), lyric.transContent()), lyric.extension());
    case Lyric::Kind::krc:
    case Lyric::Kind::lrc:
      break;
  }
  return checkLyrics(name, lyric.content(), lyric.extension());
}

std::optional<Lrc> lyricPathSync(const QString& name) {
  const QString base = basePath(name, "read");
  if (base.isEmpty()) return std::nullopt;
  const QString path = base + QStringLiteral(".lrc");
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QString error;
  const auto bytes = readLyricFile(path, &error);
  if (!bytes) throw LyricError(QStringLiteral("cannot read %1: %2").arg(path, error));
  return Lrc::fromLrcText(lumo::decodeLyricText(*bytes));
}

namespace {
struct TopBarLookup {
  bool changed;
  LyricLineEvent event;
};
TopBarLookup lookUpTopBarLine(LyricPosition position) {
  using std::chrono::milliseconds;
  const auto& tool = lumo::lyricProvider().read();
  const auto at = std::chrono::duration_cast<milliseconds>(position) + milliseconds(200);
  const auto found = tool->get(at);
  return {found.changed, LyricLineEvent{found.index, found.line}};
}
}  // namespace

LyricLineEvent topBarLineAt(LyricPosition position) { return lookUpTopBarLine(position).event; }

namespace detail {

std::optional<LyricLineEvent> topBarLine(LyricPosition position) {
  auto found = lookUpTopBarLine(position);
  if (!found.changed) return std::nullopt;
  Log::d(QStringLiteral("update lyric: ") + found.event.line->content());
  return std::move(found.event);
}

}  // namespace detail
}  // namespace lyric_service
