#pragma once

// Settings: the preferences store (`Shared`) and one typed object per
// setting (`ReadWriteValue<T>`).
//
// The store is a QSettings INI file (see README for its location). INI loses
// value types, so every read converts through the setting's own type: a
// bool stays a bool, a double a double, a string list a list, across a
// restart. Writes go to QSettings' in-memory map at once (a read right after
// a write sees the new value) and reach the disk when QSettings syncs;
// `Shared::sync()` forces it on the calling thread (before the program
// ends), and a write asks for one at the next turn of the event loop, done
// on a writer thread of its own: a sync waits for the disk (fdatasync),
// which held the UI thread up to a tenth of a second while the disk was
// busy. Its outcome comes back to the UI thread, so that a file that cannot
// be written is noticed (`onWriteFailed`). Used on the UI thread only.

#include "foundation/seam.h"

#include <QSettings>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace Shared {

// Opens the store. `path` empty: the default location for this user.
// Calling it again re-opens (tests point it at a fresh file this way).
void init(const QString& path = {});
bool isOpen();
QString filePath();
// Writes what changed to the file; a failure goes to `onWriteFailed`.
void sync();

// Called when the store could not be written to its file (QSettings'
// status after a sync), once for a series of failures: again only after a
// sync went through. `diskFull` when the file's disk has (almost) no room
// left. A seam: the wiring tells the user; empty, the failure is only logged.
using WriteFailed = std::function<void(const QString& file, bool diskFull)>;
lumo::Seam<WriteFailed>& onWriteFailed();

bool getBool(const QString& key, bool defaultValue);
int getInt(const QString& key, int defaultValue);
// Millisecond time stamps and byte counts outgrow 32 bits.
qint64 getInt64(const QString& key, qint64 defaultValue);
double getDouble(const QString& key, double defaultValue);
QString getString(const QString& key, const QString& defaultValue);
QStringList getStringList(const QString& key, const QStringList& defaultValue);

void setBool(const QString& key, bool value);
void setInt(const QString& key, int value);
void setInt64(const QString& key, qint64 value);
void setDouble(const QString& key, double value);
void setString(const QString& key, const QString& value);
void setStringList(const QString& key, const QStringList& value);

bool contains(const QString& key);
void remove(const QString& key);

}  // namespace Shared

template <typename T>
class ReadWriteValue {
  static_assert(std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, qint64> ||
                    std::is_same_v<T, double> || std::is_same_v<T, QString> || std::is_same_v<T, QStringList>,
                "settings hold bool, int, qint64, double, QString or QStringList");

 public:
  ReadWriteValue(QString key, T defaultValue) : key_(std::move(key)), held_(defaultValue), default_(std::move(defaultValue)) {}
  // A number setting that reads as its default whenever the store holds
  // something outside lowest..highest, or no finite number (a hand-edited
  // "nan" or "2000"), so no screen ever sees a value it has no use for.
  ReadWriteValue(QString key, T defaultValue, T lowest, T highest)
    requires std::is_arithmetic_v<T>
      : ReadWriteValue(std::move(key), std::move(defaultValue)) {
    range_ = {lowest, highest};
  }

  const QString& key() const { return key_; }

  T get() const {
    if (pending_) return *pending_;
    if (!Shared::isOpen()) return held_;
    // With a store open, a key it lacks or cannot read gives the default,
    // not whatever this process set last (the key may have been removed).
    if constexpr (std::is_same_v<T, bool>) return Shared::getBool(key_, default_);
    else if constexpr (std::is_same_v<T, int>) return withinRange(Shared::getInt(key_, default_));
    else if constexpr (std::is_same_v<T, qint64>) return withinRange(Shared::getInt64(key_, default_));
    else if constexpr (std::is_same_v<T, double>) return withinRange(Shared::getDouble(key_, default_));
    else if constexpr (std::is_same_v<T, QStringList>) return Shared::getStringList(key_, default_);
    else return Shared::getString(key_, default_);
  }
  const T& defaultValue() const { return default_; }

  void set(const T& value) {
    pending_.reset();
    held_ = value;
    if (!Shared::isOpen()) return;
    if constexpr (std::is_same_v<T, bool>) Shared::setBool(key_, value);
    else if constexpr (std::is_same_v<T, int>) Shared::setInt(key_, value);
    else if constexpr (std::is_same_v<T, qint64>) Shared::setInt64(key_, value);
    else if constexpr (std::is_same_v<T, double>) Shared::setDouble(key_, value);
    else if constexpr (std::is_same_v<T, QStringList>) Shared::setStringList(key_, value);
    else Shared::setString(key_, value);
  }

  // For a value that changes many times a second: `get` gives it at once,
  // the file gets it at the next `flush` (or `set`).
  void hold(const T& value) { pending_ = value; }
  void flush() {
    if (pending_) set(*pending_);
  }

  // The accessor pair the rest of the code uses: `sVolume().val()` and `sVolume().val(50.0)`.
  T val() const { return get(); }
  void val(const T& value) { set(value); }

 private:
  T withinRange(const T& v) const {
    // Written so that NaN, which compares false, falls out too.
    if (range_ && !(v >= range_->first && v <= range_->second)) return default_;
    return v;
  }

  QString key_;
  T held_;
  T default_;
  std::optional<std::pair<T, T>> range_;
  std::optional<T> pending_;  // held, not yet in the store
};

// The 45 settings. Each is made at first use and lives for the process.
// clang-format off
ReadWriteValue<bool>& sAlistUsed();
ReadWriteValue<bool>& sWebDAVUsed();
ReadWriteValue<bool>& sBaiduUsed();
ReadWriteValue<bool>& sAliyunUsed();
ReadWriteValue<bool>& sPan123Used();
ReadWriteValue<bool>& sQuarkUsed();
ReadWriteValue<bool>& sJellyfinUsed();
ReadWriteValue<bool>& sNavidromeUsed();
ReadWriteValue<bool>& sEmbyUsed();
ReadWriteValue<bool>& sSubsonicUsed();
ReadWriteValue<QString>& sAlistUser();
ReadWriteValue<QString>& sWebDAVUser();
ReadWriteValue<QString>& sBaiduUser();
ReadWriteValue<QString>& sAliyunUser();
ReadWriteValue<QString>& sPan123User();
ReadWriteValue<QString>& sQuarkUser();
ReadWriteValue<QString>& sJellyfinUser();
ReadWriteValue<QString>& sNavidromeUser();
ReadWriteValue<QString>& sEmbyUser();
ReadWriteValue<QString>& sSubsonicUser();
ReadWriteValue<QString>& sLyricPath();
ReadWriteValue<QString>& sVideoPath();
ReadWriteValue<QString>& sImagePath();
ReadWriteValue<QString>& sDownloadPath();
ReadWriteValue<QString>& sLocalPaths();
ReadWriteValue<QString>& sBilibiliPermission();
ReadWriteValue<QString>& sNetePermission();
ReadWriteValue<QString>& sKugouPermission();
ReadWriteValue<QString>& sQQPermission();
ReadWriteValue<QString>& sDisplaySize();
ReadWriteValue<int>& sMusicQuality();
ReadWriteValue<int>& sColorMode();
ReadWriteValue<int>& sPosition();
ReadWriteValue<int>& sReleaseMode();
ReadWriteValue<int>& sThemeMode();
ReadWriteValue<int>& sAnimateSpeed();
ReadWriteValue<int>& sRadiusWidth();
ReadWriteValue<qint64>& sCacheSize();
ReadWriteValue<qint64>& sDarkSideTimeout();
ReadWriteValue<qint64>& sLightSideTimeout();
ReadWriteValue<qint64>& sPopularTimeout();
ReadWriteValue<qint64>& sToplistTimeout();
ReadWriteValue<double>& sVolume();
ReadWriteValue<bool>& sAutoCache();
ReadWriteValue<bool>& sGlobalHotkey();
// clang-format on

// A Quark download gets the account cookie only on https hosts of
// `sQuarkDomains` (comma-separated; a host matches a domain itself or below
// it). The drives' hosts are below.
ReadWriteValue<QString>& sQuarkDomains();
// The QQ music client: its hosts (with their scheme), the anonymous "g_tk"
// token, the three QRC keys (the cipher reads the first 8 characters of
// each) and the host of QQ's album pictures. Defaults: the service's
// public protocol values.
ReadWriteValue<QString>& sQQUnifiedHost();
ReadWriteValue<QString>& sQQLyricHost();
ReadWriteValue<QString>& sQQSiteHost();
ReadWriteValue<qint64>& sQQGTk();
ReadWriteValue<QString>& sQrcKey1();
ReadWriteValue<QString>& sQrcKey2();
ReadWriteValue<QString>& sQrcKey3();
ReadWriteValue<QString>& sQQCoverHost();

// Where the two online-source switch files live; empty means "make no request".
ReadWriteValue<QString>& sSourceSwitchUrl();
ReadWriteValue<QString>& sVersionInfoUrl();
// The Netease web host, scheme included, no trailing slash: its album,
// playlist and feed requests and the stored tracks' play links go there.
ReadWriteValue<QString>& sNeteaseHost();
// The video site's three addresses, with scheme and without a trailing "/":
// its API host (empty: no request is made), its site (the Origin and
// Referer of streams and downloads) and its search site.
ReadWriteValue<QString>& sBilibiliApiHost();
ReadWriteValue<QString>& sBilibiliVideoSite();
ReadWriteValue<QString>& sBilibiliSearchSite();
// The maker shown on the settings and about pages ("开发者" by default), the
// address of the latest version's download page, and the maker's nine
// pages (setting "makerLink_<key>"); empty addresses open nothing.
ReadWriteValue<QString>& sMakerName();
ReadWriteValue<QString>& sDownloadPageUrl();
// The cloud drives' service hosts (scheme and host, no trailing slash),
// defaulting to the services' public HTTPS hosts; tests point them at a
// loopback server.
ReadWriteValue<QString>& sBaiduOAuthHost();   // "baiduOAuthHost": the OAuth token and authorise pages
ReadWriteValue<QString>& sBaiduApiHost();     // "baiduApiHost": the xpan open API and its download links
ReadWriteValue<QString>& sPan123Host();       // "pan123Host": the web API
ReadWriteValue<QString>& sQuarkWebHost();     // "quarkWebHost": account pages
ReadWriteValue<QString>& sQuarkApiHost();     // "quarkApiHost": the drive's file API
ReadWriteValue<QString>& sAliyunApiHost();    // "aliyunApiHost": the open API and its tokens
ReadWriteValue<QString>& sAliyunWebHost();    // "aliyunWebHost": the authorise page
// The OAuth applications' credentials; an empty setting falls back to the
// value the build was configured with (sources/oauth_app.h).
ReadWriteValue<QString>& sBaiduClientId();
ReadWriteValue<QString>& sBaiduClientSecret();
ReadWriteValue<QString>& sAliyunClientId();
ReadWriteValue<QString>& sAliyunClientSecret();
// The keys of the maker's pages in the order the about page shows them.
const QStringList& makerLinkKeys();
QString makerLink(const QString& key);

// The main window's stored size; 1124 x 760 when the text is not two
// numbers, or when a side is not above 0 and at most 16384.
QSizeF displaySize();
// Width of the play-queue panel: displaySize().width() * 0.2, clamped to 260..360.
double playWidth();

// The text form "displaySize" is stored in: 1124 -> "1124.0", 1280.5 -> "1280.5".
QString doubleText(double value);

// The Netease and Kugou lyric clients' protocol values. Defaults: the
// services' public constants; a value of the wrong form disables that
// client (see their `fault()`). "neteaseRsaKey" holds the Base64 body of
// the public key (a PEM block works too); "kugouKrcKey" 32 hex digits.
// "kugouMid" and "kugouDfid" are this installation's device ids, empty
// until the Kugou client first reads them and stores fresh ones.
ReadWriteValue<QString>& sNeteaseWeapiKey();
ReadWriteValue<QString>& sNeteaseWeapiIv();
ReadWriteValue<QString>& sNeteaseLinuxapiKey();
ReadWriteValue<QString>& sNeteaseRsaKey();
ReadWriteValue<QString>& sKugouSearchHost();
ReadWriteValue<QString>& sKugouLyricHost();
ReadWriteValue<QString>& sKugouAlbumHost();
ReadWriteValue<QString>& sKugouSalt();
ReadWriteValue<QString>& sKugouKrcKey();
ReadWriteValue<QString>& sKugouMid();
ReadWriteValue<QString>& sKugouDfid();
