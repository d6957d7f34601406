#pragma once

// Reading the online music services' JSON (nested QVariantMap /
// QVariantList, as `Answer::data` and `Reply::data` hold it): a path of
// keys, and texts, whole numbers, dates and lists by the rules the service
// readers (qq/, kugou/, netease/) share. A value of the wrong kind is a
// `ShapeError` naming the key; a large JSON integer (read as a double)
// counts only when whole and in range. Pure functions, any thread.

#include "api/online/answer.h"
#include "api/online/reply.h"
#include "foundation/failure.h"

#include <QDateTime>
#include <QList>
#include <QNetworkCookie>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <optional>

namespace music_api {

// An answer that does not hold what its reader needs.
class ShapeError : public failure::Error {
 public:
  explicit ShapeError(const QString& why) : failure::Error(failure::Cause::badAnswer, why) {}
};

// The value at `path` (map keys); null when a step is not a map.
QVariant at(const QVariant& value, std::initializer_list<const char*> path);

bool absent(const QVariant& v);
// A non-blank text.
bool hasText(const QVariant& v);

// An integer type as it is; a double only when whole and below 9e15 in size.
std::optional<qint64> integerOf(const QVariant& v);

// A field that may be absent, but not of another type (ShapeError).
std::optional<QString> optionalText(const QVariant& v, const char* name);
std::optional<qint64> optionalInteger(const QVariant& v, const char* name);
// A field that must be there.
QString requiredText(const QVariant& v, const char* name);
qint64 requiredInteger(const QVariant& v, const char* name);

// The `key` texts of a list's entries joined with "/"; the list must be there.
QString joined(const QVariant& list, const char* key, const char* name);

// A date text as the services write them ("2004-08-03", maybe with a
// time), in local time; none when it does not read as one.
std::optional<QDateTime> dateOf(const QString& text);
QDateTime requiredDate(const QVariant& v, const char* name);

// The song list of a search answer at `path`; its absence fails the search.
QVariantList songsOf(const Answer& answer, std::initializer_list<const char*> path);

// The cookies of a reply's Set-Cookie headers; none when one does not parse.
std::optional<QList<QNetworkCookie>> cookiesOf(const Reply& reply);

}  // namespace music_api
