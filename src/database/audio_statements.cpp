#include "database/audio_statements.h"

#include "database/track_identity.h"

#include <sqlite3.h>

#include <variant>

namespace db {

namespace {

// "Is this track in the list already": a lookup in the (category, hash)
// index. Checked and followed by the insert inside one write transaction, so
// two sends of one track never make two rows. (A single INSERT … SELECT …
// WHERE NOT EXISTS reads the table it writes, and SQLite then copies each
// row through a temporary table: that doubled the cost of a scan's inserts.)
// A track without a hash matches no row (`=`, not IS: NULL = NULL is not true).
const QString kTrackInList =
    QStringLiteral("SELECT 1 FROM \"audios\" WHERE \"category\" = ? AND \"hash\" = ? LIMIT 1");

void bindValue(sqlite3_stmt* st, int i, qint64 v, Utf8Buffer&) { sqlite3_bind_int64(st, i, v); }
void bindValue(sqlite3_stmt* st, int i, int v, Utf8Buffer&) { sqlite3_bind_int64(st, i, v); }
void bindValue(sqlite3_stmt* st, int i, bool v, Utf8Buffer&) { sqlite3_bind_int64(st, i, v ? 1 : 0); }
void bindValue(sqlite3_stmt* st, int i, const std::optional<qint64>& v, Utf8Buffer&) { Session::bindInt(st, i, v); }
void bindValue(sqlite3_stmt* st, int i, const std::optional<QString>& v, Utf8Buffer& utf8) { utf8.bind(st, i, v); }
void bindValue(sqlite3_stmt* st, int i, const std::optional<QDateTime>& v, Utf8Buffer&) {
  Session::bindInt(st, i, v ? std::optional(db_value::toSeconds(*v)) : std::nullopt);
}

// The code units of the texts an insert binds for the track and its letter.
qsizetype insertedUnits(const Audio& a, const QString& letter) {
  qsizetype n = letter.size();
  for (const AudioSql::InsertCell& cell : audioSql().inserted) {
    if (cell.from != AudioSql::From::member) continue;
    if (const auto* text = std::get_if<NullableText Audio::*>(&cell.member); text && a.**text)
      n += (a.**text)->size();
  }
  return n;
}

// Binds the values of one inserted row (AudioSql::insertColumns) for a track
// stored in `category`, from value number `first` on. A scan stores thousands
// of tracks: they are bound straight from the record, without a list of
// QVariants. `letter` is the index letter of the title (getLetterFromTitle).
void bindTrack(sqlite3_stmt* st, int first, qint64 category, const Audio& a, const QString& letter,
               Utf8Buffer& utf8) {
  int i = first;
  for (const AudioSql::InsertCell& cell : audioSql().inserted) {
    switch (cell.from) {
      case AudioSql::From::member: std::visit([&](auto m) { bindValue(st, i, a.*m, utf8); }, cell.member); break;
      case AudioSql::From::emptyText: sqlite3_bind_text(st, i, "", 0, SQLITE_STATIC); break;
      case AudioSql::From::letter: utf8.bind(st, i, QStringView(letter)); break;
      case AudioSql::From::list: sqlite3_bind_int64(st, i, category); break;
    }
    ++i;
  }
}

}  // namespace

const AudioSql& audioSql() {
  static const AudioSql sql = [] {
    // A stored track starts with no suffix, play time or extras, whatever
    // the record carried; its lyrics are empty text and its letter follows
    // its title.
    static const QStringList kNotInserted = {QStringLiteral("suffix"), QStringLiteral("last_played"),
                                             QStringLiteral("extra")};
    static const QStringList kShared = {QStringLiteral("language"), QStringLiteral("album"),
                                        QStringLiteral("artist"),   QStringLiteral("album_id"),
                                        QStringLiteral("artist_id"), QStringLiteral("letter"),
                                        QStringLiteral("cover"),    QStringLiteral("genre")};
    const AudiosTable& table = tables::audios();
    const auto& members = tables::audioMembers();
    AudioSql out;
    QStringList all, inserted, placeholders, assigned;
    for (qsizetype i = 0; i < table.columns().size(); ++i) {
      const ColumnInfo& c = table.columns()[i];
      const AudioMember member = members[static_cast<size_t>(i)];
      const QString quoted = QLatin1Char('"') + c.name + QLatin1Char('"');
      all << quoted;
      const bool text = c.kind == ColumnKind::text;
      if (text && !std::holds_alternative<NullableText Audio::*>(member))
        throw DatabaseError(QStringLiteral("audios: the text column %1 is not a text field").arg(c.name));
      out.read.push_back({text, text ? out.texts++ : out.ints++, !c.nullable, kShared.contains(c.name), member});
      if (c.name != table.primaryKey()) {
        assigned << quoted + QStringLiteral(" = ?");
        out.updated << c.name;
      }
      if (c.autoIncrement || kNotInserted.contains(c.name)) continue;
      inserted << quoted;
      placeholders << QStringLiteral("?");
      const AudioSql::From from = c.name == QLatin1String("lyrics")     ? AudioSql::From::emptyText
                                  : c.name == QLatin1String("letter")   ? AudioSql::From::letter
                                  : c.name == QLatin1String("category") ? AudioSql::From::list
                                                                        : AudioSql::From::member;
      out.inserted.push_back({from, member});
    }
    const QString name = QLatin1Char('"') + table.name() + QLatin1Char('"');
    out.select = QStringLiteral("SELECT ") + all.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + name;
    out.insertColumns = inserted.join(QStringLiteral(", "));
    out.insertRow = QLatin1Char('(') + placeholders.join(QStringLiteral(", ")) + QLatin1Char(')');
    out.insert = QStringLiteral("INSERT INTO ") + name + QStringLiteral(" (") + out.insertColumns +
                 QStringLiteral(") VALUES ") + out.insertRow;
    out.update = QStringLiteral("UPDATE ") + name + QStringLiteral(" SET ") + assigned.join(QStringLiteral(", ")) +
                 QStringLiteral(" WHERE \"") + table.primaryKey() + QStringLiteral("\" = ?");
    out.updated << table.primaryKey();
    return out;
  }();
  return sql;
}

void insertTrack(Session& s, qint64 category, const Audio& a) {
  const QString letter = getLetterFromTitle(a.title);
  Utf8Buffer utf8;
  utf8.start(insertedUnits(a, letter));
  sqlite3_stmt* st = s.statement(audioSql().insert);
  bindTrack(st, 1, category, a, letter, utf8);
  s.run(st);
}

bool inList(Session& s, qint64 category, const std::optional<qint64>& hash) {
  sqlite3_stmt* check = s.statement(kTrackInList);
  sqlite3_bind_int64(check, 1, category);
  Session::bindInt(check, 2, hash);
  const bool present = s.step(check);
  sqlite3_reset(check);
  return present;
}

bool insertIfAbsent(Session& s, qint64 category, const Audio& a) {
  if (inList(s, category, a.hash)) return false;
  insertTrack(s, category, a);
  return true;
}

void TrackWriter::flush() {
  if (rows_.size() == kGroup) {
    qsizetype units = 0;
    for (int k = 0; k < kGroup; ++k) {
      letters_[k] = getLetterFromTitle(rows_[k]->title);
      units += insertedUnits(*rows_[k], letters_[k]);
    }
    utf8_.start(units);
    sqlite3_stmt* st = s_.statement(groupSql());
    const int width = static_cast<int>(audioSql().inserted.size());
    for (int k = 0; k < kGroup; ++k) bindTrack(st, k * width + 1, category_, *rows_[k], letters_[k], utf8_);
    s_.run(st);
  } else {
    for (const Audio* a : rows_) insertTrack(s_, category_, *a);
  }
  rows_.clear();
}

const QString& TrackWriter::groupSql() {
  static const QString sql = [] {
    QString text = audioSql().insert;
    for (int k = 1; k < kGroup; ++k) text += QStringLiteral(", ") + audioSql().insertRow;
    return text;
  }();
  return sql;
}

// Lists are read in id order. `+"category"` keeps SQLite from taking the
// (category, hash) index, which would cost a sort of the whole list; a scan
// in id order is the faster plan for the big lists and cheap for the small.
AudioQuery audioQuery(MusicType type, bool equals, bool faverite, const std::optional<QString>& keyword,
                      const std::optional<QString>& letter) {
  const qint64 own = toIndex(type);
  AudioQuery q;
  if (faverite) {
    q.where = QStringLiteral("\"favorite\" = 1 AND +\"category\" = ? ORDER BY \"id\"");
    q.args = {own};
    q.list = own;
    return q;
  }
  if (type == MusicType::tracklist) {
    if (!keyword) {
      q.where = QStringLiteral("+\"category\" >= ? ORDER BY \"id\"");
      q.args = {SqlValue(static_cast<qint64>(ListNumber::userListFirst))};
      return q;
    }
    bool ok = false;
    const qint64 list = keyword->trimmed().toLongLong(&ok);
    if (!ok) q.error = QStringLiteral("FormatException: Invalid radix-10 number: %1").arg(*keyword);
    q.where = QStringLiteral("+\"category\" = ? ORDER BY \"id\"");
    q.args = {list};
    q.list = list;
    return q;
  }
  const QString letterTest = letter ? QStringLiteral(" AND \"letter\" = ?") : QString();
  auto withLetter = [&](QVariantList args) {
    if (letter) args.append(*letter);
    return args;
  };
  if (!keyword) {
    q.where = QStringLiteral("+\"category\" = ?") + letterTest +
              (type == MusicType::recent ? QStringLiteral(" ORDER BY \"id\" DESC") : QStringLiteral(" ORDER BY \"id\""));
    q.args = withLetter({own});
    q.list = own;
    return q;
  }
  const QString column = type == MusicType::genre    ? QStringLiteral("\"genre\"")
                         : type == MusicType::artist ? QStringLiteral("\"artist\"")
                         : type == MusicType::album  ? QStringLiteral("\"album\"")
                                                     : QStringLiteral("\"title\"");
  if (!equals || !keyword->isEmpty()) {
    const bool libraryKind = type == MusicType::album || type == MusicType::artist || type == MusicType::genre ||
                             type == MusicType::search;
    // "Contains" takes the keyword as typed: its % and _ are escaped, not wildcards.
    q.where = column + (equals ? QStringLiteral(" = ?") : QStringLiteral(" LIKE '%' || ? || '%' ESCAPE '\\'")) +
              QStringLiteral(" AND +\"category\" = ?") + letterTest + QStringLiteral(" ORDER BY \"id\"");
    q.list = libraryKind ? qint64(ListNumber::library) : own;
    q.args = withLetter({equals ? *keyword : db::escapeLike(*keyword), *q.list});
    return q;
  }
  const QString emptyColumn = type == MusicType::artist  ? QStringLiteral("\"artist\"")
                              : type == MusicType::album ? QStringLiteral("\"album\"")
                                                         : QStringLiteral("\"genre\"");
  q.where = QStringLiteral("(") + emptyColumn + QStringLiteral(" = '' OR ") + emptyColumn +
            QStringLiteral(" IS NULL) AND +\"category\" = ?") + letterTest + QStringLiteral(" ORDER BY \"id\"");
  q.args = withLetter({qint64(ListNumber::library)});
  q.list = qint64(ListNumber::library);
  return q;
}

}  // namespace db
