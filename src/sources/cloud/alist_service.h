#pragma once

// Alist (https://alist.nn.ci) as a cloud drive: login with user name and
// password for a token, folder listings, tracks played from their signed
// "/d" links (no header, no token). The account row keeps the token, sealed
// (database/account_secrets.h), and no password.
//
//   plugin_service::driveOf(PluginType::alist).fill(&alistService());   // app/wiring.cpp
//
// A refused login (an answer code other than 200) stores nothing and tells
// the user with a toast. UI thread only.

#include "api/alist/alist_client.h"
#include "sources/cloud/cloud_drive.h"

#include <memory>

class AlistService final : public CloudDrive {
 public:
  AlistService();

  QCoro::Task<> login(QMap<QString, QString> form) override;
  QCoro::Task<BrowseItems> browse(QString path) override;

  // The client of the logged-in account; none before login or restore and
  // after logout.
  std::shared_ptr<const alist::AlistClient> client() const { return client_; }
  // Signed "/d" links play as stored.
  std::shared_ptr<source::LinkResolver> links() override { return std::make_shared<source::StoredAddress>(); }

 protected:
  QCoro::Task<QList<Entry>> scanListing(QString path) override;
  void restore(const User& row) override;
  void dropClient() override { client_.reset(); }

 private:
  std::shared_ptr<const alist::AlistClient> requireClient() const;
  std::shared_ptr<const alist::AlistClient> client_;
};

AlistService& alistService();
