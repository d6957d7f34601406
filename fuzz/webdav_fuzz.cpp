// The WebDAV PROPFIND reader: any bytes as the 207 answer for the folder
// "/Music" of a server mounted at "/dav". Every entry it gives has a name
// and a path in the folder read.

#include "answer_fuzz.h"
#include "api/webdav/webdav_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray body = lumo::fuzz::bytesOf(data, size);
  lumo::fuzz::tolerate<webdav::WebDavError>([&] {
    for (const webdav::Entry& e : webdav::parseMultiStatus(body, QStringLiteral("/dav/Music"), QStringLiteral("Music"))) {
      if (e.name.isEmpty()) lumo::fuzz::broken("an entry without a name");
      const QString expected = QStringLiteral("/Music/") + e.name + (e.isFolder ? QStringLiteral("/") : QString());
      if (e.path != expected) lumo::fuzz::broken("an entry's path is not the folder's plus its name");
    }
  });
  return 0;
}
