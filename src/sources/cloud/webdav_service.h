#pragma once

// A WebDAV server as a cloud drive. Login reads the root folder first: the
// account (with its password, sealed by the database) is stored only once
// the server accepted it, and a wrong password or address fails the login
// with the server's answer. Tracks keep their address and the
// account's address and user name, never the password; they play with the
// logged-in account (webdav_links.h): a Basic header, or for a server that
// asks for Digest, the credentials the engine answers its challenge with.
//
//   plugin_service::driveOf(PluginType::webdav).fill(&webdavService());   // app/wiring.cpp
//
// UI thread only.

#include "api/webdav/webdav_client.h"
#include "sources/cloud/cloud_drive.h"

#include <memory>

class WebDavService final : public CloudDrive {
 public:
  WebDavService();

  QCoro::Task<> login(QMap<QString, QString> form) override;
  QCoro::Task<BrowseItems> browse(QString path) override;

  std::shared_ptr<webdav::WebDavClient> client() const { return client_; }
  std::shared_ptr<source::LinkResolver> links() override;

 protected:
  QCoro::Task<QList<Entry>> scanListing(QString path) override;
  void restore(const User& row) override;
  void dropClient() override;

 private:
  std::shared_ptr<webdav::WebDavClient> requireClient() const;
  void useClient(std::shared_ptr<webdav::WebDavClient> client);
  std::shared_ptr<webdav::WebDavClient> client_;
};

WebDavService& webdavService();
