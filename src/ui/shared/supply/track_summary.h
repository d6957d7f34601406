#pragma once

// Small text formats of the screens: a minute clock and the summaries a
// detail page shows of a track list.
//
// The summaries take any list of track rows with the fields `year`, `genre`,
// `duration`, `language`, `artist`, `album` and `cover`, each either a
// std::optional or a nullable text (unset = empty) or a plain Qt value
// (unset = null string / invalid date). Each walks the list once, in order.

#include <QCoreApplication>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>

// "mm:ss"; minutes do not wrap at 60 (3600 -> "60:00"). Negative input counts as 0.
QString minuteString(int seconds);

namespace track_summary {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The value of a field when it is set, else nothing.
template <typename T>
auto valueOf(const T& field) {
  if constexpr (IsOptional<T>::value) {
    return field;
  } else if constexpr (std::is_same_v<T, QString>) {
    return field.isNull() ? std::optional<QString>() : std::optional<QString>(field);
  } else if constexpr (std::is_convertible_v<T, std::optional<QString>>) {  // a nullable text column
    return std::optional<QString>(field);
  } else if constexpr (std::is_same_v<T, QDateTime>) {
    return field.isValid() ? std::optional<QDateTime>(field) : std::optional<QDateTime>();
  } else {
    return std::optional<T>(field);
  }
}

QString formatYear(const QDateTime& date);
QString formatDuration(qint64 seconds);

}  // namespace track_summary

// "yyyy-MM" of the first track dated in 1601 or later; "未知年份" when none is.
template <typename List>
QString getYear(const List& rows) {
  for (const auto& row : rows) {
    if (auto y = track_summary::valueOf(row.year); y && y->isValid() && y->toLocalTime().date().year() >= 1601)
      return track_summary::formatYear(*y);
  }
  return QCoreApplication::translate("Shared", "未知年份");
}

// "未知流派" followed by every set genre (empty ones too), without repeats.
template <typename List>
QStringList getGenres(const List& rows) {
  QStringList out{QCoreApplication::translate("Shared", "未知流派")};
  for (const auto& row : rows)
    if (auto g = track_summary::valueOf(row.genre); g && !out.contains(*g)) out.append(*g);
  return out;
}

// The summed durations as "1h 02m" (seconds dropped).
template <typename List>
QString getDuration(const List& rows) {
  qint64 total = 0;
  for (const auto& row : rows)
    if (auto d = track_summary::valueOf(row.duration)) total += *d;
  return track_summary::formatDuration(total);
}

namespace track_summary {
template <typename List, typename Get>
QStringList distinctNonEmpty(const List& rows, Get get) {
  QStringList out;
  for (const auto& row : rows)
    if (auto v = valueOf(get(row)); v && !v->isEmpty() && !out.contains(*v)) out.append(*v);
  return out;
}
}  // namespace track_summary

template <typename List>
QStringList getLanguage(const List& rows) {
  return track_summary::distinctNonEmpty(rows, [](const auto& r) -> const auto& { return r.language; });
}

template <typename List>
QStringList getArtists(const List& rows) {
  return track_summary::distinctNonEmpty(rows, [](const auto& r) -> const auto& { return r.artist; });
}

// For each distinct album (set, not empty), the cover of its first track
// that has one; without repeats.
template <typename List>
QStringList getCovers(const List& rows) {
  QStringList albums;
  QSet<QString> albumsWithCover;
  QStringList covers;
  for (const auto& row : rows) {
    auto album = track_summary::valueOf(row.album);
    if (!album || album->isEmpty()) continue;
    if (!albums.contains(*album)) albums.append(*album);
    if (albumsWithCover.contains(*album)) continue;
    if (auto cover = track_summary::valueOf(row.cover)) {
      albumsWithCover.insert(*album);
      if (!covers.contains(*cover)) covers.append(*cover);
    }
  }
  return covers;
}
