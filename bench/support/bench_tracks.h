#pragma once

// The synthetic library the benchmarks fill, shaped like a real one so the
// costs of real rows show: titles from eight words (Chinese among them) so
// keyword and letter filters have matches; twelve tracks to an album, ten
// albums to an artist; a release year on every album (as a scan stores a
// tag's year: January 1st, local time); one to three genres from a dozen;
// file paths of 60 to 120 bytes under Chinese folder names; a lyric text on
// every fifth track; the audio details a scan stores.

#include "database/records.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

namespace bench {

inline QString artistName(int artist) {
  static const QString names[] = {QStringLiteral("周杰伦"), QStringLiteral("The Midnight Band"),
                                  QStringLiteral("陈奕迅"), QStringLiteral("Orchestre de Paris"),
                                  QStringLiteral("五月天"), QStringLiteral("Nils")};
  return names[artist % 6] + QLatin1Char(' ') + QString::number(artist);
}

inline QString albumName(int album) {
  static const QString names[] = {QStringLiteral("叶惠美"), QStringLiteral("Night Drive"), QStringLiteral("十一月的萧邦"),
                                  QStringLiteral("Live at the Hall"), QStringLiteral("范特西"),
                                  QStringLiteral("Greatest Hits, Vol.")};
  return names[album % 6] + QLatin1Char(' ') + QString::number(album);
}

inline int albumYear(int album) { return 1965 + album * 7 % 60; }

// A lyric as tags carry it: forty timed lines, about 1.5 KB.
inline QString lyricText(int track) {
  static const QString lines[] = {QStringLiteral("窗外的麻雀 在电线杆上多嘴"), QStringLiteral("Under the river light we go"),
                                  QStringLiteral("你说这一句 很有夏天的感觉"), QStringLiteral("And the night is long")};
  QString text;
  for (int line = 0; line < 40; ++line)
    text += QStringLiteral("[%1:%2.00]").arg(line / 12, 2, 10, QLatin1Char('0')).arg(line * 5 % 60, 2, 10, QLatin1Char('0')) +
            lines[(track + line) % 4] + QLatin1Char('\n');
  return text;
}

// Tracks number `first` to `first + count - 1`; the number makes the hash.
inline QList<Audio> makeTracks(int first, int count) {
  static const QString words[] = {QStringLiteral("Love"), QStringLiteral("Night"), QStringLiteral("晴天"),
                                  QStringLiteral("River"), QStringLiteral("稻香"), QStringLiteral("Summer"),
                                  QStringLiteral("Blue"), QStringLiteral("七里香")};
  static const QString genres[] = {QStringLiteral("Pop"),        QStringLiteral("Rock"),  QStringLiteral("流行"),
                                   QStringLiteral("Jazz"),       QStringLiteral("民谣"),  QStringLiteral("Classical"),
                                   QStringLiteral("Electronic"), QStringLiteral("R&B"),   QStringLiteral("摇滚"),
                                   QStringLiteral("Hip-Hop"),    QStringLiteral("Folk"),  QStringLiteral("Soundtrack")};
  static const QString suffixes[] = {QStringLiteral("flac"), QStringLiteral("mp3"), QStringLiteral("m4a"),
                                     QStringLiteral("ogg")};
  // Folder parts that stretch a path towards its length.
  static const QString padding[] = {QStringLiteral(" [24bit-96kHz]"), QStringLiteral(" (豪华版)"),
                                    QStringLiteral(" [Remastered]"), QStringLiteral(" 精选")};
  QList<Audio> out;
  out.reserve(count);
  for (int i = first; i < first + count; ++i) {
    const int album = i / 12;
    const int artist = i / 120;
    Audio a;
    a.title = words[i % 8] + QLatin1Char(' ') + words[(i / 8) % 8] + QLatin1Char(' ') + QString::number(i);
    a.album = albumName(album);
    a.albumId = a.album;
    a.artist = artistName(artist);
    a.artistId = a.artist;
    a.year = QDateTime(QDate(albumYear(album), 1, 1), QTime(0, 0));
    QString genre = genres[album % 12];
    for (int extra = 1; extra <= album % 3; ++extra) genre += QLatin1Char('/') + genres[(album + extra * 5) % 12];
    a.genre = genre;
    const QString& suffix = suffixes[album % 4];
    a.suffix = suffix;
    // 60 to 120 bytes of UTF-8, spread over the rows.
    const int wanted = 60 + (i * 37) % 61;
    QString folder = QStringLiteral("/home/lumo/音乐/") + *a.artist + QLatin1Char('/') + *a.album;
    const QString name = QStringLiteral("/%1. %2.%3").arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(*a.title, suffix);
    QString file = folder + name;
    for (int p = 0; file.toUtf8().size() < wanted && p < 8; ++p) {
      folder += padding[(i + p) % 4];
      file = folder + name;
    }
    while (file.toUtf8().size() > 120) {
      folder.chop(1);
      file = folder + name;
    }
    a.file = file;
    a.cover = folder + QStringLiteral("/cover.jpg");
    if (i % 5 == 0) a.lyrics = lyricText(i);
    a.duration = 180 + i % 120;
    a.trackNumber = i % 12 + 1;
    a.size = 8'000'000 + (i * 7919) % 30'000'000;
    a.bitrate = suffix == QLatin1String("flac") ? 900 + i % 500 : 320;
    a.samplerate = 44100;
    a.hash = i + 1;
    out.append(a);
  }
  return out;
}

}  // namespace bench
