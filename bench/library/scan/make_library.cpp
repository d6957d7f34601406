// Fills a folder with N tagged audio files for the scan benchmark: copies of
// one seed file per format, each retagged with TagLib (far faster than
// encoding N files). Albums of ten tracks in mp3, flac, ogg and m4a; half the
// albums carry an embedded cover, some tracks a side-car cover, a fifth
// embedded lyrics and a tenth a side-car lyric file; some titles are Chinese.
//
//   lumo-bench-make-library <seed folder> <count> <target folder>

#include "support/tagged_audio.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#include <cstdio>

using namespace lumo::test;

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // QImage encoders for the covers
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <seed folder> <count> <target folder>\n", argv[0]);
    return 2;
  }
  const QString seeds = QString::fromLocal8Bit(argv[1]);
  const int count = QString::fromLocal8Bit(argv[2]).toInt();
  const QString target = QString::fromLocal8Bit(argv[3]);
  const AudioKind kinds[] = {AudioKind::mp3, AudioKind::flac, AudioKind::ogg, AudioKind::m4a};
  const QString chinese[] = {QStringLiteral("晴天"), QStringLiteral("稻香"), QStringLiteral("夜曲"), QStringLiteral("七里香")};

  for (int i = 0; i < count; ++i) {
    const int album = i / 10;
    const int track = i % 10 + 1;
    const AudioKind kind = kinds[album % 4];
    const QString folder = QStringLiteral("%1/Artist %2/Album %3").arg(target).arg(album / 5).arg(album);
    const QString path = QStringLiteral("%1/%2 Track.%3").arg(folder).arg(track, 2, 10, QLatin1Char('0')).arg(extensionOf(kind));
    FixtureTags tags;
    tags.title = i % 7 == 0 ? chinese[i % 4] + QString::number(i) : QStringLiteral("Song %1").arg(i);
    tags.artist = QStringLiteral("Artist %1").arg(album / 5);
    tags.album = QStringLiteral("Album %1").arg(album);
    tags.genre = album % 3 == 0 ? QStringLiteral("Rock") : QStringLiteral("Pop");
    tags.year = 1980 + album % 40;
    tags.track = track;
    if (album % 2 == 0) tags.pictures = {{jpegImage(album % 50), QStringLiteral("image/jpeg"), 3}};
    if (i % 5 == 0) tags.lyrics = QStringLiteral("[00:00.50]%1\n[00:01.00]la la la").arg(tags.title);
    if (!makeTrack(path, kind, tags, seeds)) {
      std::fprintf(stderr, "cannot make %s\n", qPrintable(path));
      return 1;
    }
    const QString stem = path.left(path.lastIndexOf(QLatin1Char('.')));
    if (i % 10 == 3) writeFile(stem + QStringLiteral(".lrc"), QStringLiteral("[00:00.20]side %1").arg(i).toUtf8());
    if (i % 25 == 7) writeFile(stem + QStringLiteral(".jpg"), jpegImage(100 + i % 20));
  }
  std::printf("%d files in %s\n", count, qPrintable(target));
  return 0;
}
