#include "api/qq/qq_lyric_reader.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>

namespace music_api {

namespace {

// The first element of each wanted name in a whole, well-formed document
// with one root; DTDs are refused so no entity is ever expanded.
struct XmlScan {
  QString error;
  QHash<QString, QString> text;  // inner text of the first element of a name
  QHash<QString, QXmlStreamAttributes> attributes;
};

XmlScan scanXml(const QString& xml, const QStringList& names) {
  XmlScan scan;
  QXmlStreamReader reader(xml);
  while (!reader.atEnd()) {
    const auto token = reader.readNext();
    if (token == QXmlStreamReader::DTD) {
      scan.error = QCoreApplication::translate("Online", "歌词 XML 含有 DTD");
      return scan;
    }
    if (token != QXmlStreamReader::StartElement) continue;
    const QString name = reader.name().toString();
    if (!names.contains(name) || scan.attributes.contains(name)) continue;
    scan.attributes.insert(name, reader.attributes());
    scan.text.insert(name, reader.readElementText(QXmlStreamReader::IncludeChildElements));
  }
  if (reader.hasError()) scan.error = reader.errorString();
  return scan;
}

QqLyricReading failed(const QString& why) { return {{}, {}, why}; }

}  // namespace

QqLyricReading readQqLyric(QString reply, const std::function<QString(const QString&)>& decode) {
  // The service wraps the document in a comment and writes one element
  // name with an attribute in it; both are undone before reading.
  reply.remove(QStringLiteral("<!--")).remove(QStringLiteral("-->"));
  reply.replace(QStringLiteral("miniversion=\"1\""), QStringLiteral("miniversion"));

  const XmlScan outer = scanXml(reply, {QStringLiteral("content"), QStringLiteral("contentts")});
  if (!outer.error.isEmpty()) return failed(outer.error);
  const XmlScan inner = scanXml(decode(outer.text.value(QStringLiteral("content"))), {QStringLiteral("Lyric_1")});
  if (!inner.error.isEmpty()) return failed(inner.error);
  QqLyricReading reading;
  if (inner.attributes.contains(QStringLiteral("Lyric_1"))) {
    const auto& attributes = inner.attributes[QStringLiteral("Lyric_1")];
    const auto found = std::find_if(attributes.begin(), attributes.end(),
                                    [](const QXmlStreamAttribute& a) { return a.name() == u"LyricContent"; });
    if (found == attributes.end()) return failed(QCoreApplication::translate("Online", "Lyric_1 没有 LyricContent"));
    reading.lyric = found->value().toString();
  }
  const QString trans = decode(outer.text.value(QStringLiteral("contentts")));
  if (!trans.isEmpty()) reading.trans = trans;
  return reading;
}

}  // namespace music_api
