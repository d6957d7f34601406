/*
 * Trims and checks server addresses as text; the https test parses a QUrl, but the result keeps
 * the caller's own spelling.
 */
#include "foundation/address.h"

#include <QUrl>

QString withoutTrailingSlash(QString address) {
  while (address.endsWith(QLatin1Char('/'))) address.chop(1);
  return address;
}

std::optional<QString> httpsHost(const QString& host) {
  const QUrl url(host);
  if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
    return std::nullopt;
  return withoutTrailingSlash(host);
}
