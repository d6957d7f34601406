#pragma once

// The synthetic library the database benchmarks fill: titles from eight
// words (Chinese among them) so keyword and letter filters have matches,
// twelve tracks to an album, ten albums to an artist, every third track
// "Rock/Pop" and the rest "Pop".

#include "database/records.h"

#include <QList>
#include <QString>

namespace bench {

// Tracks number `first` to `first + count - 1`; the number makes the hash.
inline QList<Audio> makeTracks(int first, int count) {
  static const QString words[] = {QStringLiteral("Love"), QStringLiteral("Night"), QStringLiteral("晴天"),
                                  QStringLiteral("River"), QStringLiteral("稻香"), QStringLiteral("Summer"),
                                  QStringLiteral("Blue"), QStringLiteral("七里香")};
  QList<Audio> out;
  out.reserve(count);
  for (int i = first; i < first + count; ++i) {
    Audio a;
    a.title = words[i % 8] + QLatin1Char(' ') + words[(i / 8) % 8] + QLatin1Char(' ') + QString::number(i);
    a.album = QStringLiteral("Album %1").arg(i / 12);
    a.albumId = a.album;
    a.artist = QStringLiteral("Artist %1").arg(i / 120);
    a.artistId = a.artist;
    a.genre = i % 3 ? QStringLiteral("Pop") : QStringLiteral("Rock/Pop");
    a.file = QStringLiteral("/Music/Artist %1/Album %2/%3.flac").arg(i / 120).arg(i / 12).arg(i);
    a.cover = QStringLiteral("/covers/%1.jpg").arg(i / 12);
    a.duration = 180 + i % 120;
    a.hash = i + 1;
    out.append(a);
  }
  return out;
}

}  // namespace bench
