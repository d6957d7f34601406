#pragma once

// The Quark drive as a cloud drive: the user pastes the Cookie header of a
// browser logged in to the drive's web site; every request carries it with
// three browser headers. Folders are addressed by file id ("fid"), the root
// by "0" in scans and by "" in the browser. Tracks keep their fid; they
// play from a download link asked for at play time (quark_links.h).
//
//   plugin_service::driveOf(PluginType::quark).fill(&quarkService());   // app/wiring.cpp
//
// A refused cookie (an empty account "data") shows "Cookie无效" for 3 s and
// changes nothing: the client, the cookie and the account of a working login
// stay. The row keeps the nickname and the cookie (sealed), no password.
// Logout drops the client and its cookie from memory. UI thread only.

#include "api/quark/quark_client.h"
#include "sources/cloud/cloud_drive.h"

#include <QHash>

#include <memory>

class QuarkService final : public CloudDrive {
 public:
  QuarkService();

  QCoro::Task<> login(QMap<QString, QString> form) override;
  QCoro::Task<BrowseItems> browse(QString path) override;

  std::shared_ptr<const quark::QuarkClient> client() const { return client_; }
  std::shared_ptr<const quark::QuarkClient> requireClient() const;
  std::shared_ptr<source::LinkResolver> links() override;

 protected:
  QCoro::Task<QList<Entry>> scanListing(QString path) override;
  QCoro::Task<std::optional<QString>> chosenListName(QString path) override;
  // A subfolder's list is named from its listing entry (paths are ids).
  QString subfolderListName(const Entry& e) const override;
  void restore(const User& row) override;
  void dropClient() override;

 private:
  void useClient(std::shared_ptr<const quark::QuarkClient> client);
  // Every page of the folder `fid`.
  QCoro::Task<QJsonArray> listAll(std::shared_ptr<const quark::QuarkClient> client, QString fid);

  std::shared_ptr<const quark::QuarkClient> client_;
  // The names of the folders the running scan met, by fid.
  QHash<QString, QString> folderNames_;
};

QuarkService& quarkService();
