#pragma once

// Same-run baselines for the library benchmarks: what SQLite's C API does
// with the same rows and nothing of ours around it. A track read lands in a
// plain struct (UTF-8 std::strings, integers); a track insert is one
// prepared statement stepped in a loop inside one transaction. Both use the
// connection settings of the library's own connection, so the ratio
// measures our layer, not a different SQLite set-up.

#include "support/verdict.h"
#include "database/records.h"
#include "database/track_identity.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// Ratio lines: our figure, the baseline of the same run, their ratio and
// whether the ratio is within its target. Absolute targets are information
// only: this machine's speed varies with what else runs on it.
inline void ratioLine(const char* what, double ours, double baseline, const char* unit, double maxRatio) {
  const double ratio = baseline > 0 ? ours / baseline : 0;
  std::printf("%-36s %10.1f %-6s baseline %10.1f %-6s ratio %5.2f  target <= %.2f  %s\n", what, ours, unit,
              baseline, unit, ratio, maxRatio, bench::verdict(ratio <= maxRatio));
}
// For "at least": a rate such as rows per second.
inline void rateLine(const char* what, double ours, double baseline, const char* unit, double minRatio) {
  const double ratio = baseline > 0 ? ours / baseline : 0;
  std::printf("%-36s %10.0f %-6s baseline %10.0f %-6s ratio %5.2f  target >= %.2f  %s\n", what, ours, unit,
              baseline, unit, ratio, minRatio, bench::verdict(ratio >= minRatio));
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Every column of a track, in the order PlainTrack's reader expects.
inline const char* const kSelectTracks =
    "SELECT id, favorite, year, language, album, artist, album_id, artist_id, title, letter, track_number, lyrics, "
    "bitrate, samplerate, suffix, url, size, file, cover, genre, duration, last_played, category, extra, "
    "source_type, hash FROM audios";

struct PlainTrack {
  long long ints[12] = {};
  bool nulls[12] = {};
  std::string texts[14];
  bool nullTexts[14] = {};
};

class BareSqlite {
 public:
  explicit BareSqlite(const QString& file) {
    if (sqlite3_open_v2(file.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      std::fprintf(stderr, "baseline: cannot open %s\n", qPrintable(file));
      return;
    }
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec("PRAGMA mmap_size=268435456");
    exec("PRAGMA cache_size=-32768");
  }
  ~BareSqlite() { sqlite3_close_v2(db_); }
  BareSqlite(const BareSqlite&) = delete;
  BareSqlite& operator=(const BareSqlite&) = delete;

  void exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      std::fprintf(stderr, "baseline: %s: %s\n", sql, error ? error : "?");
      sqlite3_free(error);
    }
  }

  // Milliseconds to read the rows of `sql` (every `audios` column, in the
  // table's order) into plain structs. The rows are kept until the clock
  // has stopped, as a view keeps what it shows.
  double read(const char* sql, const QList<QVariant>& args, size_t* rows) {
    QElapsedTimer t;
    t.start();
    std::deque<PlainTrack> out;  // grows without moving what it holds
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
    bind(st, args);
    static constexpr int kInts[] = {0, 1, 2, 10, 12, 13, 16, 20, 21, 22, 24, 25};
    static constexpr int kTexts[] = {3, 4, 5, 6, 7, 8, 9, 11, 14, 15, 17, 18, 19, 23};
    while (sqlite3_step(st) == SQLITE_ROW) {
      PlainTrack& p = out.emplace_back();
      for (int i = 0; i < 12; ++i) {
        p.nulls[i] = sqlite3_column_type(st, kInts[i]) == SQLITE_NULL;
        p.ints[i] = sqlite3_column_int64(st, kInts[i]);
      }
      for (int i = 0; i < 14; ++i) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, kTexts[i]));
        p.nullTexts[i] = text == nullptr;
        if (text) p.texts[i].assign(text, static_cast<size_t>(sqlite3_column_bytes(st, kTexts[i])));
      }
    }
    sqlite3_finalize(st);
    const double ms = t.nsecsElapsed() / 1e6;
    *rows = out.size();
    return ms;
  }

  // Milliseconds to read the rows of `sql` (kSelectTracks' columns) into
  // the same records the library's reader makes, the plain way: one thread,
  // each text decoded from UTF-8, each date converted to local time as it
  // comes. Kept until the clock has stopped.
  double readRecords(const char* sql, const QList<QVariant>& args, size_t* rows) {
    QElapsedTimer t;
    t.start();
    QList<Audio> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
    bind(st, args);
    auto text = [st](int i) -> std::optional<QString> {
      const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      if (!bytes) return std::nullopt;
      return QString::fromUtf8(bytes, sqlite3_column_bytes(st, i));
    };
    auto integer = [st](int i) -> std::optional<qint64> {
      if (sqlite3_column_type(st, i) == SQLITE_NULL) return std::nullopt;
      return sqlite3_column_int64(st, i);
    };
    auto date = [&](int i) -> std::optional<QDateTime> {
      const auto v = integer(i);
      if (!v) return std::nullopt;
      return QDateTime::fromMSecsSinceEpoch(*v * 1000, Qt::LocalTime);
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
      Audio& a = out.emplace_back();
      a.id = sqlite3_column_int64(st, 0);
      a.favorite = sqlite3_column_int64(st, 1) != 0;
      a.year = date(2);
      a.language = text(3);
      a.album = text(4);
      a.artist = text(5);
      a.albumId = text(6);
      a.artistId = text(7);
      a.title = text(8);
      a.letter = text(9);
      a.trackNumber = integer(10);
      a.lyrics = text(11);
      a.bitrate = integer(12);
      a.samplerate = integer(13);
      a.suffix = text(14);
      a.url = text(15);
      a.size = integer(16);
      a.file = text(17);
      a.cover = text(18);
      a.genre = text(19);
      a.duration = integer(20);
      a.lastPlayed = date(21);
      a.category = integer(22);
      a.extra = text(23);
      a.sourceType = static_cast<int>(sqlite3_column_int64(st, 24));
      a.hash = integer(25);
    }
    sqlite3_finalize(st);
    const double ms = t.nsecsElapsed() / 1e6;
    *rows = static_cast<size_t>(out.size());
    return ms;
  }

  // Milliseconds to read every column of the rows of `sql` as text into
  // QStrings, as a list of aggregates (albums, artists) is read; `first`
  // gets the first column of each row (the names a plain list shows).
  double readTexts(const char* sql, QStringList* first) {
    QElapsedTimer t;
    t.start();
    QList<QStringList> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
      QStringList& row = out.emplace_back();
      row.reserve(columns);
      for (int i = 0; i < columns; ++i) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        row.append(text ? QString::fromUtf8(text, sqlite3_column_bytes(st, i)) : QString());
      }
    }
    sqlite3_finalize(st);
    first->clear();
    for (const QStringList& row : out) first->append(row.value(0));
    return t.nsecsElapsed() / 1e6;
  }

  // Milliseconds to read (text, integer) rows, such as a file and its size.
  double readPairs(const char* sql, size_t* rows) {
    QElapsedTimer t;
    t.start();
    std::deque<std::pair<std::string, long long>> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      out.emplace_back(text ? std::string(text, size_t(sqlite3_column_bytes(st, 0))) : std::string(),
                       sqlite3_column_int64(st, 1));
    }
    sqlite3_finalize(st);
    const double ms = t.nsecsElapsed() / 1e6;
    *rows = out.size();
    return ms;
  }

  // Seconds to insert the tracks with one prepared statement in one
  // transaction, binding the record's fields as they are.
  double insert(const QList<Audio>& tracks, qint64 category) {
    QElapsedTimer t;
    t.start();
    exec("BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_,
                       "INSERT INTO audios (favorite, year, language, album, artist, album_id, artist_id, title, "
                       "letter, track_number, lyrics, bitrate, samplerate, url, size, file, cover, genre, duration, "
                       "category, source_type, hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, ?)",
                       -1, &st, nullptr);
    auto text = [&](int i, const std::optional<QString>& v) {
      if (!v) return void(sqlite3_bind_null(st, i));
      const QByteArray utf8 = v->toUtf8();
      sqlite3_bind_text(st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    };
    auto integer = [&](int i, const std::optional<qint64>& v) {
      if (v) sqlite3_bind_int64(st, i, *v);
      else sqlite3_bind_null(st, i);
    };
    for (const Audio& a : tracks) {
      sqlite3_bind_int64(st, 1, a.favorite ? 1 : 0);
      integer(2, a.year ? std::optional<qint64>(a.year->toSecsSinceEpoch()) : std::nullopt);
      text(3, a.language);
      text(4, a.album);
      text(5, a.artist);
      text(6, a.albumId);
      text(7, a.artistId);
      text(8, a.title);
      text(9, getLetterFromTitle(a.title));  // the row as ours stores it: with the title's index letter
      integer(10, a.trackNumber);
      text(11, QString());
      integer(12, a.bitrate);
      integer(13, a.samplerate);
      text(14, a.url);
      integer(15, a.size);
      text(16, a.file);
      text(17, a.cover);
      text(18, a.genre);
      integer(19, a.duration);
      sqlite3_bind_int64(st, 20, category);
      sqlite3_bind_int64(st, 21, a.sourceType);
      integer(22, a.hash);
      if (sqlite3_step(st) != SQLITE_DONE) std::fprintf(stderr, "baseline insert: %s\n", sqlite3_errmsg(db_));
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    exec("COMMIT");
    return t.nsecsElapsed() / 1e9;
  }

 private:
  static void bind(sqlite3_stmt* st, const QList<QVariant>& args) {
    for (int i = 0; i < args.size(); ++i) {
      const QVariant& v = args[i];
      if (v.typeId() == QMetaType::QString) {
        const QByteArray utf8 = v.toString().toUtf8();
        sqlite3_bind_text(st, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_int64(st, i + 1, v.toLongLong());
      }
    }
  }

  sqlite3* db_ = nullptr;
};

}  // namespace bench
