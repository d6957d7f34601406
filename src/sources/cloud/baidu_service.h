#pragma once

// Baidu netdisk as a cloud drive, through its open API (xpan). The user
// opens the authorisation page (sources/oauth_app.h), copies the code it
// shows into the form; login trades it for an OAuth token and reads the
// account's name. The row keeps both tokens (sealed) and their expiry.
//
//   plugin_service::driveOf(PluginType::baidu).fill(&baiduService());   // app/wiring.cpp
//
// Tokens: the expiry is the answer's own "expires_in", after a renewal too.
// `checkToken` renews an expired token before a play, a browse and each
// folder of a scan, and at restore; one renewal runs at a time, shared by
// all who ask meanwhile (the service lets a refresh token be used once).
//
// Tracks play from the download link of their file id ("dlink"), with the
// access token appended and the User-Agent the links need (baidu_links.h).
// Without the OAuth application's credentials, login and
// renewal send nothing and toast "未配置应用凭据：…". UI thread only.

#include "api/baidu/baidu_client.h"
#include "foundation/one_flight.h"
#include "sources/cloud/cloud_drive.h"

#include <memory>

class BaiduService final : public CloudDrive {
 public:
  BaiduService();

  // form["code"]: the authorisation code.
  QCoro::Task<> login(QMap<QString, QString> form) override;
  // The stored account, then a token check nobody waits for.
  QCoro::Task<> init() override;
  QCoro::Task<BrowseItems> browse(QString path) override;

  // checkBaiduToken: the logged-in user, its token renewed first when it
  // has expired. Fails without a logged-in user or when the renewal fails.
  QCoro::Task<User> checkToken();

  // The client of the logged-in account; none before login or restore and
  // after logout.
  std::shared_ptr<const baidu::BaiduClient> client() const { return client_; }
  std::shared_ptr<const baidu::BaiduClient> requireClient() const;
  std::shared_ptr<source::LinkResolver> links() override;

 protected:
  QCoro::Task<QList<Entry>> scanListing(QString path) override;
  void restore(const User& row) override;
  void dropClient() override;

 private:
  QCoro::Task<User> renew();
  QCoro::Task<> checkTokenOnly();
  void useClient(std::shared_ptr<const baidu::BaiduClient> client);

  std::shared_ptr<const baidu::BaiduClient> client_;
  lumo::OneFlight<User> renewal_;
};

BaiduService& baiduService();
