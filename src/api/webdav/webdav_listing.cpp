/*
 * Reads a WebDAV multi-status answer in one forward pass over the XML. Start tags fill a few local
 * variables, and the closing response tag turns them into an entry or drops them. Names come from
 * the server's hrefs, while paths are rebuilt on the folder the caller asked for.
 */
#include "api/webdav/webdav_listing.h"

#include "foundation/address.h"

#include <QUrl>
#include <QXmlStreamReader>

namespace webdav {

QString folderPrefix(const QString& requested) {
  QString p = requested;
  if (!p.startsWith(QLatin1Char('/'))) p.prepend(QLatin1Char('/'));
  if (!p.endsWith(QLatin1Char('/'))) p.append(QLatin1Char('/'));
  return p;
}

QList<Entry> parseMultiStatus(const QByteArray& body, const QString& folderPath, const QString& requestedPath) {
  QXmlStreamReader xml(body);
  QList<Entry> out;
  const QString self = withoutTrailingSlash(folderPath);
  const QString prefix = folderPrefix(requestedPath);
  bool sawMultiStatus = false;
  // The response being read: its href, and what its properties said.
  QString href;
  bool collection = false;
  qint64 size = 0;
  QString etag;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const auto name = xml.name();
      if (name == QLatin1String("multistatus")) {
        sawMultiStatus = true;
      } else if (name == QLatin1String("response")) {
        // Without this reset, a response that sends no length or etag would take over those of the
        // one before it.
        href.clear();
        collection = false;
        size = 0;
        etag.clear();
      } else if (name == QLatin1String("href")) {
        href = xml.readElementText().trimmed();
      } else if (name == QLatin1String("collection")) {
        collection = true;
      } else if (name == QLatin1String("getcontentlength")) {
        // Text that is no number gives 0, the same as a missing length.
        size = xml.readElementText().trimmed().toLongLong();
      } else if (name == QLatin1String("getetag")) {
        etag = xml.readElementText().trimmed();
      }
    } else if (xml.isEndElement() && xml.name() == QLatin1String("response")) {
      // A href is a path or a whole address; either way its decoded path.
      const QString path = withoutTrailingSlash(QUrl(href, QUrl::TolerantMode).path(QUrl::FullyDecoded));
      if (href.isEmpty() || path == self) continue;
      Entry e;
      e.name = path.section(QLatin1Char('/'), -1);
      if (e.name.isEmpty()) continue;
      e.isFolder = collection;
      e.size = size;
      e.etag = etag;
      // With requestedPath "music", a collection at "/dav/music/live/" becomes "/music/live/": the
      // server's own leading folders are not kept.
      e.path = prefix + e.name + (collection ? QStringLiteral("/") : QString());
      out.append(std::move(e));
    }
  }
  // A body cut off midway also counts as an error, so the entries gathered so far are discarded; a
  // multistatus without responses gives an empty list.
  if (xml.hasError() || !sawMultiStatus)
    throw WebDavError(QStringLiteral("WebDAV answer for %1 is not a folder listing").arg(requestedPath), 207);
  return out;
}

}  // namespace webdav
