#pragma once

// The Aliyun drive as a cloud drive: login with an OAuth authorisation code
// pasted by the user, the open-API client (api/aliyun) with its bearer
// token, folders addressed by file id (the root is "root"), listings paged
// by marker, tracks stored as {"drive_id","file_id"} and played from a
// download link asked for at play time.
//
//   plugin_service::driveOf(PluginType::aliyun).fill(&aliyunService());   // app/wiring.cpp
//
// The account row keeps the drive's name as user name, the default drive
// id as "password" and the tokens (sealed at rest). Expiry: now plus the
// answer's "expires_in", at login and after every refresh. One refresh is in
// flight at a time, shared by restore, play, browse, scans and the client's
// 401 handling. Logout drops the client and its tokens from memory.
//
// The application's credentials (client id and secret) are settings; while
// one is empty a login sends nothing and says which is missing.
// UI thread only.

#include "api/aliyun/aliyun_client.h"
#include "foundation/storage.h"
#include "sources/cloud/cloud_drive.h"
#include "foundation/one_flight.h"

#include <memory>

// The open-platform application's credentials ("aliyunClientId",
// "aliyunClientSecret"; empty until configured).
ReadWriteValue<QString>& aliyunClientIdSetting();
ReadWriteValue<QString>& aliyunClientSecretSetting();

class AliyunService final : public CloudDrive {
 public:
  AliyunService();

  QCoro::Task<> login(QMap<QString, QString> form) override;
  QCoro::Task<BrowseItems> browse(QString path) override;

  // The signed-in account, its token renewed first when its expiry passed.
  QCoro::Task<User> checkToken();
  // The open-API client of the signed-in account; none when logged out.
  std::shared_ptr<aliyun::AliyunpanClient> client() const { return client_; }
  std::shared_ptr<source::LinkResolver> links() override;

  // The folder a browser path names: its last segment, "root" for the root.
  static QString folderOf(const QString& path);

 protected:
  QCoro::Task<QList<Entry>> scanListing(QString path) override;
  QCoro::Task<std::optional<QString>> chosenListName(QString path) override;
  // A subfolder's list is named from its listing entry (paths are ids).
  QString subfolderListName(const Entry& e) const override;
  void restore(const User& row) override;
  void dropClient() override;

 private:
  std::shared_ptr<aliyun::AliyunpanClient> makeClient();
  void useClient(std::shared_ptr<aliyun::AliyunpanClient> client);
  std::shared_ptr<aliyun::AliyunpanClient> requireClient() const;
  QCoro::Task<aliyun::Token> requestToken(QString code);
  QCoro::Task<aliyun::Token> refreshShared(QString refreshToken);
  void tokenChanged(quint64 generation, const aliyun::Token& token);
  QCoro::Task<QList<aliyun::FileInfo>> listAll(QString folder);

  std::shared_ptr<aliyun::AliyunpanClient> client_;
  quint64 madeClients_ = 0;
  quint64 currentClient_ = 0;
  lumo::OneFlight<aliyun::Token> refreshes_;
};

AliyunService& aliyunService();
