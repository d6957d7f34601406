#pragma once

// 123pan as a cloud drive, through its web interface. Login signs in with
// the account's name and password; the row keeps the token (sealed), its
// expiry ("refresh_token_expire_time") and the password (sealed), with which
// `checkToken` signs in again once the token has expired: before a play, a
// browse and each folder of a scan, and at restore, one sign-in at a time.
//
//   plugin_service::driveOf(PluginType::pan123).fill(&pan123Service());   // app/wiring.cpp
//
// Folders are file ids: a chosen path is the chain of ids the browser
// walked ("/12345/67890"), whose last segment names the folder ("", "/"
// and "root" the drive's root, id 0). Track lists are named after the
// folders' names as their parents list them.
//
// Tracks keep their download-request body and play from the address inside
// the answered "DownloadUrl" (pan123_links.h). UI thread only.

#include "api/pan123/pan123_client.h"
#include "foundation/one_flight.h"
#include "sources/cloud/cloud_drive.h"

#include <memory>

class Pan123Service final : public CloudDrive {
 public:
  Pan123Service();

  // form["username"], form["password"].
  QCoro::Task<> login(QMap<QString, QString> form) override;
  // The stored account, then a token check nobody waits for.
  QCoro::Task<> init() override;
  QCoro::Task<BrowseItems> browse(QString path) override;

  // checkPan123Token: the logged-in user, signed in again first when its
  // token has expired.
  QCoro::Task<User> checkToken();

  std::shared_ptr<const pan123::Pan123Client> client() const { return client_; }
  std::shared_ptr<const pan123::Pan123Client> requireClient() const;
  std::shared_ptr<source::LinkResolver> links() override;

  // The folder id a chosen path names (0 for the root); throws for a last
  // segment that is no id.
  static qint64 folderIdOf(const QString& path);

 protected:
  QCoro::Task<QList<Entry>> scanListing(QString path) override;
  QCoro::Task<std::optional<QString>> chosenListName(QString path) override;
  QString subfolderListName(const Entry& e) const override;
  void restore(const User& row) override;
  void dropClient() override;

 private:
  QCoro::Task<User> signInAgain();
  QCoro::Task<> checkTokenOnly();
  void useClient(std::shared_ptr<const pan123::Pan123Client> client);

  std::shared_ptr<const pan123::Pan123Client> client_;
  lumo::OneFlight<User> renewal_;
};

Pan123Service& pan123Service();
