#include "database/audio_rows.h"

#include "database/audio_statements.h"
#include "database/big_blocks.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string_view>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

namespace db {

namespace {

// fromSeconds for the rows of one run, remembering what it made: a
// library's dates repeat (a year is stored on each track of an album), and
// each local-time conversion of Qt's re-reads the zone under a lock that
// every decoding thread shares. One per run of rows, so a zone change shows
// from the next read on, as it did before.
class LocalDates {
 public:
  QDateTime operator()(qint64 seconds) {
    if (const auto it = made_.find(seconds); it != made_.end()) return it->second;
    QDateTime made = db_value::fromSeconds(seconds);
    // Past the bound the dates are mostly distinct (play times): stop keeping.
    if (made_.size() < kRemembered) made_.emplace(seconds, made);
    return made;
  }

 private:
  static constexpr size_t kRemembered = 4096;
  std::unordered_map<qint64, QDateTime> made_;
};

// Big results are read in two steps: the worker copies each row's raw
// values out of SQLite (which only it may touch), then a few threads turn
// them into records, each a run of rows at a time. Decoding text and
// allocating strings is most of the cost of a hundred thousand rows, and it
// needs no SQLite. (Decoding runs while later rows were still being read
// made a keyword search three times slower: the helpers took the time the
// reading worker needed.)
class RawAudios {
 public:
  RawAudios() : sql_(audioSql()) {}

  void add(sqlite3_stmt* s) {
    // Chunked storage: nothing already copied moves again as the result grows.
    if (chunks_.empty() || chunks_.back().rows == kChunkRows) chunks_.emplace_back(sql_.ints, sql_.texts, raw_);
    Chunk& chunk = chunks_.back();
    const size_t row = chunk.rows++;
    ++count_;
    qint64* ints = chunk.ints + row * chunk.intStride;
    quint32& nulls = chunk.nulls[row];
    const char** texts = chunk.text + row * chunk.textStride;
    int* lengths = chunk.length + row * chunk.textStride;
    for (int column = 0; column < static_cast<int>(sql_.read.size()); ++column) {
      const AudioSql::ReadCell& cell = sql_.read[static_cast<size_t>(column)];
      if (cell.text) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
        if (!text) {
          lengths[cell.slot] = -1;
          continue;
        }
        const int length = sqlite3_column_bytes(s, column);
        lengths[cell.slot] = length;
        texts[cell.slot] = store(text, static_cast<size_t>(length));
      } else if (sqlite3_column_type(s, column) == SQLITE_NULL) {
        if (cell.required) throw DatabaseError(QStringLiteral("Could not map audios: a required column is NULL"));
        nulls |= 1u << cell.slot;
      } else {
        ints[cell.slot] = sqlite3_column_int64(s, column);
      }
    }
  }

  // The records of every row added, in order.
  QList<Audio> decode() {
    if (count_ == 0) return {};
    QList<Audio> out;
    out.reserve(count_);
    if (static_cast<size_t>(count_) > kChunkRows) {
      // A fault per 2 MiB instead of per 4 KiB, where the system allows.
      preferHugePages(out.data(), static_cast<size_t>(count_) * sizeof(Audio));
      touchPages(out.data(), static_cast<size_t>(count_) * sizeof(Audio));
    }
    out.resize(count_);
    Audio* data = out.data();
    // Each run goes to a helper (the last one is decoded here), straight
    // into its place.
    std::vector<QFuture<void>> running;
    for (size_t i = 0; i + 1 < chunks_.size(); ++i) {
      const Chunk* from = &chunks_[i];
      Audio* into = data + i * kChunkRows;
      running.push_back(QtConcurrent::run(&helpers(), [this, from, into] { fill(into, *from); }));
    }
    fill(data + (chunks_.size() - 1) * kChunkRows, chunks_.back());
    for (QFuture<void>& f : running) f.waitForFinished();
    return out;
  }

 private:
  static constexpr size_t kChunkRows = 2048;

  // Rows of raw values, `ints` integers and `texts` texts a row, in room
  // taken for kChunkRows rows (zeroed: a row's null bits start clear).
  struct Chunk {
    Chunk(int ints, int texts, BigBlocks& room)
        : intStride(static_cast<size_t>(ints)),
          textStride(static_cast<size_t>(texts)),
          ints(static_cast<qint64*>(room.take(kChunkRows * intStride * sizeof(qint64), alignof(qint64)))),
          nulls(static_cast<quint32*>(room.take(kChunkRows * sizeof(quint32), alignof(quint32)))),
          text(static_cast<const char**>(room.take(kChunkRows * textStride * sizeof(char*), alignof(char*)))),
          length(static_cast<int*>(room.take(kChunkRows * textStride * sizeof(int), alignof(int)))) {}
    size_t intStride;
    size_t textStride;
    size_t rows = 0;
    qint64* ints;
    quint32* nulls;  // a bit per integer slot
    const char** text;
    int* length;     // -1: NULL
  };

  // The decoding helpers, shared by every query; a few, as each one decodes
  // a whole run of rows.
  static QThreadPool& helpers() {
    static QThreadPool* const pool = [] {
      auto* p = new QThreadPool;  // never destroyed: the worker may still decode at exit
      p->setMaxThreadCount(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)));
      p->setExpiryTimeout(30000);
      return p;
    }();
    return *pool;
  }

  // The first write to each page of a big new buffer faults it in, which
  // costs more than the write (a hundred thousand records take tens of
  // megabytes): the helpers take those faults in parallel, before the
  // records are made there. `storage` holds no objects yet.
  static void touchPages(void* storage, size_t bytes) {
    constexpr size_t kPage = 4096;
    auto* begin = static_cast<unsigned char*>(storage);
    const size_t parts = static_cast<size_t>(helpers().maxThreadCount()) + 1;
    const size_t step = (bytes / parts + kPage) & ~(kPage - 1);
    auto touch = [](unsigned char* from, unsigned char* to) {
      for (unsigned char* p = from; p < to; p += kPage) *static_cast<volatile unsigned char*>(p) = 0;
    };
    std::vector<QFuture<void>> running;
    for (size_t at = step; at < bytes; at += step)
      running.push_back(QtConcurrent::run(&helpers(), touch, begin + at, begin + std::min(bytes, at + step)));
    touch(begin, begin + std::min(bytes, step));
    for (QFuture<void>& f : running) f.waitForFinished();
  }

  const char* store(const char* bytes, size_t length) {
    auto* at = static_cast<char*>(raw_.take(length));
    std::memcpy(at, bytes, length);
    return at;
  }

  // An integer slot into the member of its column.
  static void setInteger(Audio& a, const AudioMember& member, bool null, qint64 v, LocalDates& dates) {
    std::visit(
        [&](auto m) {
          using Field = std::decay_t<decltype(a.*m)>;
          if constexpr (std::is_same_v<Field, std::optional<QDateTime>>) {
            a.*m = null ? std::nullopt : std::optional(dates(v));
          } else if constexpr (std::is_same_v<Field, std::optional<qint64>>) {
            a.*m = null ? std::nullopt : std::optional(v);
          } else if constexpr (std::is_same_v<Field, bool>) {
            a.*m = v != 0;
          } else if constexpr (std::is_same_v<Field, qint64> || std::is_same_v<Field, int>) {
            a.*m = static_cast<Field>(v);
          }
        },
        member);
  }

  void fill(Audio* out, const Chunk& chunk) const {
    // Album, artist, genre, cover and letter repeat across a library: each
    // distinct text is decoded once per run of rows and shared (implicit sharing).
    std::unordered_map<std::string_view, QString> seen;
    LocalDates dates;
    auto shared = [&](const char* text, int length) -> QString {
      const std::string_view bytes(text, static_cast<size_t>(length));
      if (const auto it = seen.find(bytes); it != seen.end()) return it->second;
      QString value = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
      if (seen.size() < 50'000) seen.emplace(bytes, value);
      return value;
    };
    for (size_t row = 0; row < chunk.rows; ++row) {
      const qint64* ints = chunk.ints + row * chunk.intStride;
      const quint32 nulls = chunk.nulls[row];
      const char* const* texts = chunk.text + row * chunk.textStride;
      const int* lengths = chunk.length + row * chunk.textStride;
      Audio& a = out[row];
      for (const AudioSql::ReadCell& cell : sql_.read) {
        if (!cell.text) {
          setInteger(a, cell.member, nulls & (1u << cell.slot), ints[cell.slot], dates);
          continue;
        }
        NullableText& field = a.*std::get<NullableText Audio::*>(cell.member);
        const int length = lengths[cell.slot];
        if (length < 0) field.reset();
        else field = cell.shared ? shared(texts[cell.slot], length) : QString::fromUtf8(texts[cell.slot], length);
      }
    }
  }

  const AudioSql& sql_;
  // The raw rows' room: given back to the system whole when the read is
  // done, not left with the allocator.
  BigBlocks raw_;
  std::deque<Chunk> chunks_;  // a deque: adding one never moves the others
  qsizetype count_ = 0;
};

}  // namespace

QList<Audio> queryAudios(Session& s, const QString& where, const QVariantList& args) {
  const QString& select = audioSql().select;
  const QString sql = where.isEmpty() ? select : select + QStringLiteral(" WHERE ") + where;
  RawAudios raw;
  s.forEach(sql, args, [&](sqlite3_stmt* stmt) { raw.add(stmt); });
  return raw.decode();
}

}  // namespace db
