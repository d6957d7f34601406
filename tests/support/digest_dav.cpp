/*
 * Answers WebDAV requests behind an MD5 Digest check. The constructor installs answer() as the
 * server's fallback handler, and answer() first asks authorisedFor(): a refusal raises the counter
 * and returns the challenge, while a pass is logged and goes on to the folder listing or the file
 * bytes. Credentials and files are read from the public members at each request, so a test can
 * change them between requests.
 */
#include "support/digest_dav.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>

namespace lumo::test {
namespace {

// The challenge sends this nonce and authorisedFor() demands it back; being constant, it lets a
// client reuse one challenge for later requests.
const QByteArray kNonce = "5e2f1c0a9d8b7e6f";

QByteArray md5(const QByteArray& text) { return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex(); }

// The name="value" (or name=value) pairs of a Digest header.
QMap<QByteArray, QByteArray> fieldsOf(const QByteArray& header) {
  QMap<QByteArray, QByteArray> out;
  // Group 2 holds a quoted value, which may contain commas, and group 3 a bare one that ends at a
  // comma or space: qop=auth, nc=00000001 gives two pairs.
  static const QRegularExpression pair(QStringLiteral("(\\w+)=(?:\"([^\"]*)\"|([^,\\s]*))"));
  auto it = pair.globalMatch(QString::fromUtf8(header));
  while (it.hasNext()) {
    const auto m = it.next();
    out.insert(m.captured(1).toLower().toUtf8(), (m.capturedLength(2) ? m.captured(2) : m.captured(3)).toUtf8());
  }
  return out;
}

}  // namespace

DigestDav::DigestDav() {
  server.fallback([this](const HttpFixture::Request& r) { return answer(r); });
}

// Recomputes the response hash from the server's own credentials and compares it with the
// client's. The password is never sent; it enters only through ha1.
bool DigestDav::authorisedFor(const HttpFixture::Request& r) const {
  const QByteArray header = r.header("authorization");
  if (!header.startsWith("Digest ")) return false;
  const auto f = fieldsOf(header.mid(7));
  if (f.value("username") != username.toUtf8() || f.value("realm") != realm.toUtf8() || f.value("nonce") != kNonce)
    return false;
  // The hash covers the uri field, not the request line, so the two must be equal or an answer for
  // one path would pass for another.
  if (f.value("uri") != r.rawTarget) return false;
  const QByteArray ha1 = md5(username.toUtf8() + ':' + realm.toUtf8() + ':' + password.toUtf8());
  const QByteArray ha2 = md5(r.method + ':' + f.value("uri"));
  // With qop the hash also takes in nc, cnonce and qop as the client sent them; without qop the
  // shorter form of the older Digest scheme is accepted.
  const QByteArray expected =
      f.contains("qop") ? md5(ha1 + ':' + kNonce + ':' + f.value("nc") + ':' + f.value("cnonce") + ':' + f.value("qop") +
                              ':' + ha2)
                        : md5(ha1 + ':' + kNonce + ':' + ha2);
  return f.value("response") == expected;
}

HttpFixture::Response DigestDav::answer(const HttpFixture::Request& r) {
  if (!authorisedFor(r)) {
    // Counts the first, unauthenticated request of a normal handshake too.
    ++refused;
    HttpFixture::Response challenge = HttpFixture::Response::error(401);
    challenge.headers.append({"WWW-Authenticate", "Digest realm=\"" + realm.toUtf8() + "\", nonce=\"" + kNonce +
                                                      "\", qop=\"auth\", algorithm=MD5"});
    return challenge;
  }
  authorised << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
  if (r.method == "PROPFIND") {
    QByteArray body = R"(<?xml version="1.0" encoding="utf-8"?>
<D:multistatus xmlns:D="DAV:">
<D:response><D:href>/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop>
<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>
)";
    // Depth 0 asks about the folder alone; any other value, or no header, lists the files as well.
    if (r.header("depth") != "0") {
      for (auto it = files.cbegin(); it != files.cend(); ++it) {
        // Slashes stay as separators and the rest is escaped, so "/a b.wav" is listed as
        // "/a%20b.wav".
        body += "<D:response><D:href>" + QUrl::toPercentEncoding(it.key(), "/") +
                "</D:href><D:propstat><D:prop><D:resourcetype/><D:getcontentlength>" +
                QByteArray::number(it.value().size()) + "</D:getcontentlength><D:getetag>\"" + md5(it.value()).left(8) +
                "\"</D:getetag></D:prop>\n<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>\n";
      }
    }
    body += "</D:multistatus>";
    HttpFixture::Response listing = HttpFixture::Response::text(body, "application/xml; charset=utf-8");
    listing.status = 207;
    listing.reason = "Multi-Status";
    return listing;
  }
  if (r.method != "GET" && r.method != "HEAD") return HttpFixture::Response::error(405);
  if (!files.contains(r.path)) return HttpFixture::Response::error(404);
  const QByteArray& all = files.value(r.path);
  static const QRegularExpression range(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
  const auto m = range.match(QString::fromLatin1(r.header("range")));
  // No Range header, or a form the pattern does not take such as "bytes=-5", gets the whole file
  // with the default status.
  if (!m.hasMatch()) {
    HttpFixture::Response whole = HttpFixture::Response::bytes(all, "audio/wav");
    whole.headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
    return whole;
  }
  const qsizetype from = m.captured(1).toLongLong();
  // The end is inclusive and cut to the last byte. For a 10-byte file, "bytes=4-99" gives from 4
  // and to 9, so 6 bytes and "bytes 4-9/10".
  const qsizetype to = m.captured(2).isEmpty() ? all.size() - 1 : std::min<qsizetype>(m.captured(2).toLongLong(), all.size() - 1);
  // Also catches each range on an empty file, where to is -1.
  if (from >= all.size()) return HttpFixture::Response::error(416);
  HttpFixture::Response part = HttpFixture::Response::bytes(all.mid(from, to - from + 1), "audio/wav");
  part.status = 206;
  part.reason = "Partial Content";
  part.headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
  part.headers.append(
      qMakePair(QByteArray("Content-Range"), QStringLiteral("bytes %1-%2/%3").arg(from).arg(to).arg(all.size()).toLatin1()));
  return part;
}

}  // namespace lumo::test
