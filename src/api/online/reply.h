#pragma once

// A reply of an online music service as the clients see it (the shared
// client, api_http_client.h, fills it in): status, headers and the body
// read as data. Pure functions, any thread: any bytes become data, never a
// crash.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QVariant>

namespace music_api {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct Reply {
  int status = 0;
  Headers headers;  // names as sent; Set-Cookie values one per entry
  QVariant data;    // a QVariantMap/QVariantList for JSON, else the text; null when empty
  QList<QByteArray> headerValues(const QByteArray& name) const;
};

// Whether two header names are the same, case aside.
bool sameHeaderName(const QByteArray& a, const QByteArray& b);

// A body as reply data: the JSON value (nested QVariantMap/QVariantList)
// when the content type says JSON and the body parses, else the text as
// UTF-8; null when the body is empty.
QVariant replyData(const QByteArray& body, const QByteArray& contentType);

}  // namespace music_api
