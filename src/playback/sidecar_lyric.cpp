/*
 * Renames a track's ".lrc" to ".vrc" and later back, with a text journal of ".lrc" paths as the
 * record of moves still to undo. hide writes the entry before its rename and restore drops it
 * after its own, so a pending move is on disk throughout. Every change reads the whole journal and
 * writes it anew, so calls must not overlap.
 */
#include "playback/sidecar_lyric.h"

#include "foundation/cache_file.h"
#include "foundation/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace sidecar_lyric {
namespace {

QString& journalSlot() {
  static QString path;
  return path;
}

QStringList readJournal() {
  QFile f(journalPath());
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList out;
  // The text ends in a line feed, so two entries split into three pieces; the empty last one is
  // skipped.
  for (const QByteArray& line : f.readAll().split('\n'))
    if (!line.isEmpty()) out << QString::fromUtf8(line);
  return out;
}

bool writeJournal(const QStringList& entries) {
  if (entries.isEmpty()) {
    QFile::remove(journalPath());
    return true;
  }
  // QSaveFile does not create missing folders.
  QDir().mkpath(QFileInfo(journalPath()).absolutePath());
  // The text goes to a temporary file first, so a failed write leaves the old journal as it was.
  QSaveFile f(journalPath());
  const QByteArray text = entries.join(QLatin1Char('\n')).toUtf8() + '\n';
  return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && cache_file::commit(f);
}

void forget(const QString& lrcPath) {
  QStringList entries = readJournal();
  if (entries.removeAll(lrcPath) > 0) writeJournal(entries);
}

// Pending moves are undone when the application quits normally.
void undoAtQuit() {
  static bool installed = false;
  // Without an application object the flag stays false, so the next hide tries again.
  if (installed || !QCoreApplication::instance()) return;
  installed = true;
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { restoreStray(); });
}

}  // namespace

QString journalPath() {
  if (journalSlot().isEmpty())
    journalSlot() = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                    QStringLiteral("/hidden_lyrics");
  return journalSlot();
}

void setJournalPath(const QString& path) { journalSlot() = path; }

QString sidecarPath(const QString& audioFile, const QString& suffix) {
  const QFileInfo info(audioFile);
  return info.path() + QLatin1Char('/') + info.completeBaseName() + suffix;
}

std::optional<QString> hide(const QString& audioFile) {
  const QString lrc = sidecarPath(audioFile, QStringLiteral(".lrc"));
  if (!QFileInfo::exists(lrc)) return std::nullopt;
  const QString vrc = sidecarPath(audioFile, QStringLiteral(".vrc"));
  if (QFileInfo::exists(vrc)) {
    Log::e(QStringLiteral("side-car lyric left in place, %1 exists").arg(vrc));
    return std::nullopt;
  }
  // Journal first: a crash between the two steps leaves an entry whose
  // ".vrc" does not exist, which restore passes over.
  QStringList entries = readJournal();
  if (!entries.contains(lrc)) entries << lrc;
  if (!writeJournal(entries)) {
    Log::e(QStringLiteral("side-car lyric left in place, journal not writable: %1").arg(journalPath()));
    return std::nullopt;
  }
  // QFile::rename refuses to replace an existing target.
  if (!QFile::rename(lrc, vrc)) {
    Log::e(QStringLiteral("side-car lyric could not be renamed: %1").arg(lrc));
    // Nothing was moved, so the entry must go: a later restore could otherwise rename a ".vrc"
    // that hide did not make.
    forget(lrc);
    return std::nullopt;
  }
  undoAtQuit();
  return lrc;
}

void restore(const QString& lrcPath) {
  // Expects a four-character extension: "/m/a.lrc" becomes "/m/a.vrc".
  const QString vrc = lrcPath.chopped(4) + QStringLiteral(".vrc");
  if (QFileInfo::exists(vrc)) {
    if (QFileInfo::exists(lrcPath)) {
      Log::e(QStringLiteral("side-car lyric not restored, %1 exists").arg(lrcPath));
    } else if (!QFile::rename(vrc, lrcPath)) {
      Log::e(QStringLiteral("side-car lyric could not be restored: %1").arg(vrc));
      return;  // stays journaled: the next start tries again
    }
  }
  forget(lrcPath);
}

void restoreStray() {
  // The loop runs over a list in memory, so restore may rewrite the journal meanwhile.
  for (const QString& lrc : readJournal()) restore(lrc);
}

}  // namespace sidecar_lyric
