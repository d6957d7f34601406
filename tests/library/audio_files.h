#pragma once

// Short audio files for playback tests, made with ffmpeg in a folder that
// lives as long as the test (a sine tone, so decoders have real work).

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace lumo::test {

// Writes a mono sine tone of `seconds` to `path` (the extension picks the
// format); returns false when ffmpeg fails.
inline bool makeSine(const QString& path, double seconds, int frequency = 440) {
  QProcess ff;
  ff.start(QStringLiteral("ffmpeg"),
           {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=%1:sample_rate=22050:duration=%2").arg(frequency).arg(seconds),
            QStringLiteral("-ac"), QStringLiteral("1"), path});
  return ff.waitForFinished(30000) && ff.exitStatus() == QProcess::NormalExit && ff.exitCode() == 0 &&
         QFile::exists(path);
}

inline QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace lumo::test
