#pragma once

// How a Baidu netdisk track plays: its stored row names the file
// ({"file_id": number, …}); every play renews the token if it has expired,
// asks the file metas for a fresh download link ("dlink") and plays it with
// the access token appended and the User-Agent the links need. UI thread only.

#include "sources/link_resolver.h"

#include <QByteArray>
#include <QUrlQuery>

namespace source {

// What the resolution needs of the logged-in account.
class BaiduNetdisk {
 public:
  virtual ~BaiduNetdisk() = default;
  // The logged-in user's access token, renewed first when it has expired.
  virtual QCoro::Task<QString> checkToken() = 0;
  // GET `path` with `query` on the netdisk web host; the answer's body.
  virtual QCoro::Task<QByteArray> get(QString path, QUrlQuery query) = 0;
  // The headers the download link is fetched with (its User-Agent: the
  // service refuses the player's own).
  virtual QMap<QString, QString> headers() const = 0;
};

class BaiduLinks final : public LinkResolver {
 public:
  explicit BaiduLinks(std::shared_ptr<BaiduNetdisk> netdisk) : netdisk_(std::move(netdisk)) {}
  QCoro::Task<MediaSource> resolve(StoredTrack track) override;

 private:
  std::shared_ptr<BaiduNetdisk> netdisk_;
};

}  // namespace source
