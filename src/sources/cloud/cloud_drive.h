#pragma once

// What the six cloud drives share: the restore, the logout, the storing of
// the account at login, and the two recursive scans. A drive supplies its
// values (`DriveValues`), its client (made from an account row, dropped at
// logout), its folder listings and its login.
//
// Scans: depth first, one request at a time, a subfolder finished before the
// next entry of its parent. A folder already visited in this scan is not
// read again, and none deeper than `kMaxDepth` below the chosen one is read
// (a server that lists a folder inside itself ends there). One scan runs per
// drive: a new scan, of either kind, or a logout stops the running one at
// its next step. A failed listing ends the scan with its error; what was
// stored stays.
//
// Paging: every listing that pages goes through `Pages`, so a server that
// never ends cannot keep a scan going. At most `pageCap()` pages of one
// folder (1000); a page whose key (the marker it answers, or its first
// entry's id) was met before in the same folder means the server ignores
// the paging: the listing fails with an error that says so. A logout or a
// new scan ends a listing before its next request.
//
// UI thread only.

#include "database/enums.h"
#include "foundation/seam.h"
#include "database/records.h"
#include "foundation/storage.h"
#include "sources/link_resolver.h"
#include "sources/plugin_service.h"

#include <QList>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// One scan of a drive (see CloudDrive).
struct CloudDriveRun {
  bool stopped = false;
  QSet<QString> visited;
};

struct DriveValues {
  PluginType type;
  QString name;          // for the log: "Alist"
  // The track list of the chosen folder "/": a source text of the "Sources"
  // context, read in the interface's language when a list is named (the
  // language may change while the program runs).
  const char* rootListName;
  ReadWriteValue<QString>& (*userSetting)();
  ReadWriteValue<bool>& (*usedSetting)();
};

class CloudDrive : public CloudDriveService {
 public:
  // The deepest folder a scan reads, counted from the chosen one.
  static constexpr int kMaxDepth = 64;
  // The most pages of one folder a listing reads (tests lower it).
  static lumo::Seam<int>& pageCap();

  explicit CloudDrive(DriveValues values) : values_(values) {}

  PluginType type() const { return values_.type; }
  // The drive's own list: 10 + the kind's index.
  int ownList() const { return ListNumber::cloudScan(values_.type); }

  // The stored account of the user-name setting goes into the user provider
  // and makes the client; nothing is sent.
  QCoro::Task<> init() override;
  // Forgets the account in this order: user name, switch, browse path, the
  // drive's own list, the provider; the client goes too.
  QCoro::Task<> logout() override;
  QCoro::Task<> scanItems(QString path) override;
  QCoro::Task<> scanTracklistItems(QString path) override;
  void stopScan() override;

  // The track list a folder's files go into: the root list name for "/" (and
  // for the browser's root ""), else the last part of the path without its
  // extension ("/Music/Live.2019/" gives "Live").
  QString listNameOf(const QString& path) const;

  // How the drive's tracks play (start-up registers it by source type,
  // app/wiring.cpp). It asks the drive's client of the moment on every call
  // and fails as not logged in while there is none.
  virtual std::shared_ptr<source::LinkResolver> links() = 0;

 protected:
  // One entry of a listing as the scans walk it.
  struct Entry {
    QString name;
    bool folder = false;
    QString path;                  // a folder's path, to read next
    std::function<Audio()> track;  // a file's track (asked only of audio files)
  };
  // The entries of `path` in the server's order.
  virtual QCoro::Task<QList<Entry>> scanListing(QString path) = 0;

  // The paging of one folder's listing (see the contract above):
  //
  //   Pages pages = paging(folder);
  //   while (pages.mayAsk()) {                 // false once the scan is stopped
  //     ... ask for the next page ...
  //     pages.received(firstIdOrMarker);       // throws on a repeat or past the cap
  //     if (lastPage) break;
  //   }
  class Pages {
   public:
    // Whether the next page may be asked for: false once the scan that
    // started this listing was stopped (the listing then ends quietly with
    // what it has; the scan stores nothing more). Throws SourceError when
    // the folder already gave `pageCap()` pages.
    bool mayAsk();
    // A page arrived; `key` names it (its marker, or its first entry's id;
    // empty for an empty page). Throws SourceError when a page had that key.
    void received(const QString& key);
    int asked() const { return asked_; }

   private:
    friend class CloudDrive;
    Pages(const CloudDrive& drive, QString folder);
    QString drive_;
    QString folder_;
    std::shared_ptr<const CloudDriveRun> run_;
    QSet<QString> keys_;
    int asked_ = 0;
  };
  Pages paging(const QString& folder) const { return Pages(*this, folder); }
  // The track list of the chosen folder of a track-list scan, none when it
  // cannot be named (its tracks are then not stored and the scan fails once
  // its subfolders are done); `listNameOf(path)` unless the drive knows better.
  virtual QCoro::Task<std::optional<QString>> chosenListName(QString path);
  // The track list of a subfolder met in a listing: `listNameOf(e.path)`
  // unless the drive's paths are not names (file ids).
  virtual QString subfolderListName(const Entry& e) const { return listNameOf(e.path); }
  // The client of a stored account (restore), and none (logout).
  virtual void restore(const User& row) = 0;
  virtual void dropClient() = 0;

  // Stores the account of a login and returns it as stored: the row of the
  // kind and user name gets the entered address and secrets (a new row has
  // musicPath "/"); then `useClient` puts the login's client into use, and
  // only then the user-name setting and the provider follow. A page that
  // rebuilds on the provider browses at once and must find the client.
  QCoro::Task<User> storeAccount(User entered, std::function<void()> useClient);

  const DriveValues& values() const { return values_; }
  QString rootListName() const;
  UserProvider& users() const { return userProvider(values_.type); }

 private:
  using Run = CloudDriveRun;
  std::shared_ptr<Run> startRun();
  // Whether `path` at `depth` may be read in this run (and marks it read).
  bool mayRead(Run& run, const QString& path, int depth) const;
  QCoro::Task<> scanInto(std::shared_ptr<Run> run, QString path, int depth);
  QCoro::Task<> scanLists(std::shared_ptr<Run> run, QString path, int depth, std::optional<QString> listName);

  DriveValues values_;
  std::shared_ptr<Run> running_;
};
