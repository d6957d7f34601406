#pragma once

// The answer of a depth-1 PROPFIND (207 Multi-Status, XML) read into the
// entries of the folder: any bytes end as a list of entries or a
// WebDavError, never a crash. Pure functions, any thread.

#include "foundation/failure.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace webdav {

class WebDavError : public failure::Error {
 public:
  // `status`: the HTTP status of the final answer, 0 when there was none;
  // `cause`: what the user is told when there was none.
  WebDavError(const QString& message, int status = 0, failure::Cause cause = failure::Cause::unknown)
      : failure::Error(status == 207 ? failure::Cause::badAnswer : status ? failure::Cause::status : cause, message,
                       status ? std::optional<int>(status) : std::nullopt),
        status_(status) {}
  // The HTTP status of the final answer, 0 when there was none.
  int status() const { return status_; }

 private:
  int status_;
};

struct Entry {
  // The folder read with a leading and a trailing "/", the name, and "/"
  // after a folder's name.
  QString path;
  bool isFolder = false;
  QString name;  // the decoded last segment of the entry's address
  qint64 size = 0;
  QString etag;  // "" when the server sends none
};

// The entries of a 207 answer of a PROPFIND of `folderPath` (the decoded
// path part of the address that was read), the folder itself left out,
// in the answer's order; each path begins with `folderPrefix(requestedPath)`.
// Throws WebDavError (status 207) for XML that does not parse or holds no
// "multistatus".
QList<Entry> parseMultiStatus(const QByteArray& body, const QString& folderPath, const QString& requestedPath);

// The requested folder as entry paths begin: "/" + path + "/".
QString folderPrefix(const QString& requested);

}  // namespace webdav
