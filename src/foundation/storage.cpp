#include "foundation/storage.h"

#include "foundation/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QEvent>
#include <QPointer>
#include <QStorageInfo>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace Shared {
namespace {
// The file's QSettings belongs to the writer thread below: a sync waits for
// the disk (fdatasync), which a busy disk holds up for a tenth of a second
// and more, and QSettings holds its file's lock meanwhile, reads included.
// So the UI thread reads and writes a map of its own, loaded when the store
// opens, and hands each change to the writer, which applies them in order.
// QSettings would also sync itself at the next turn of the event loop of the
// thread it was made on; the writer syncs when asked instead.
class WrittenSettings : public QSettings {
 public:
  using QSettings::QSettings;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::UpdateRequest) return true;
    return QSettings::event(e);
  }
};

struct Store {
  std::shared_ptr<QSettings> file;  // touched by the writer, or after it is idle
  QString path;
  QVariantMap held;  // what the file holds with the writes of this run
  // A sync failed and the file holds what it held before: the next sync
  // writes every held value again (set just before it, so that QSettings
  // never holds them unsynced when it goes, as its destructor would sync
  // them unchecked).
  bool rewrite = false;
};

std::unique_ptr<Store>& prefs() {
  static std::unique_ptr<Store> store;
  return store;
}

// One thread, so the changes reach the file in the order they were made.
// Its destruction at exit waits for a write under way.
QThreadPool& writer() {
  static QThreadPool pool;
  static const bool oneThread = [] {
    pool.setMaxThreadCount(1);
    return true;
  }();
  Q_UNUSED(oneThread);
  return pool;
}

bool& writesFailing() {
  static bool failing = false;
  return failing;
}

// Whether the disk of `file` has (almost) no room left: the reason a write
// failed that QSettings does not tell.
bool diskFullAt(const QString& file) {
  QFileInfo at(file);
  while (!at.exists() && at.absolutePath() != at.absoluteFilePath()) at = QFileInfo(at.absolutePath());
  const QStorageInfo storage(at.absoluteFilePath());
  constexpr qint64 kRoomForASettingsFile = 1024 * 1024;
  return storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < kRoomForASettingsFile;
}

// Whether `path` holds every key of `file`, each line ended. Qt 6.4's
// QSaveFile, which QSettings writes through, renames its temporary file over
// the target even when its last buffered bytes could not be written (a disk
// that fills up, QTBUG-75077), and QSettings then reports no error: the
// file is cut short, by whole lines or inside one.
bool holdsEveryKey(const QString& path, const QSettings& file) {
  QFile in(path);
  const QStringList keys = file.allKeys();
  if (!in.open(QIODevice::ReadOnly)) return keys.isEmpty();
  const QByteArray bytes = in.readAll();
  if (!bytes.isEmpty() && !bytes.endsWith('\n')) return false;
  qsizetype lines = 0;
  for (const QByteArray& line : bytes.split('\n')) {
    const QByteArray text = line.trimmed();
    if (!text.isEmpty() && !text.startsWith('[') && !text.startsWith(';') && text.contains('=')) ++lines;
  }
  return lines == keys.size();
}

// QSettings::sync, with a write the disk cut short undone: while it runs the
// file as it was keeps a second name (a hard link, which needs no room), and
// goes back in place when the new one is not whole. `again`: the values to
// write again first.
QSettings::Status syncWhole(QSettings& file, const QString& path, const std::optional<QVariantMap>& again) {
  // After a failed sync the file holds what it held before: QSettings reads
  // it again, and every value of this run is written over it.
  if (again) {
    for (auto it = again->cbegin(); it != again->cend(); ++it) file.setValue(it.key(), it.value());
  }
  const QByteArray name = QFile::encodeName(path);
  const QByteArray before = name + ".before-sync";
  ::unlink(before.constData());
  const bool kept = ::link(name.constData(), before.constData()) == 0;
  struct stat was {};
  const bool existed = ::stat(name.constData(), &was) == 0;
  file.sync();
  QSettings::Status status = file.status();
  // A sync with nothing to write leaves the file alone (and a file written
  // by hand need not read like QSettings' own).
  struct stat now {};
  const bool written = ::stat(name.constData(), &now) == 0 && (!existed || now.st_ino != was.st_ino);
  if (status == QSettings::NoError && written && !holdsEveryKey(path, file)) {
    status = QSettings::AccessError;
    if (kept && ::rename(before.constData(), name.constData()) == 0) {
      Log::e(QStringLiteral("Settings file cut short by the disk, the previous one put back: %1").arg(path));
      return status;
    }
    Log::e(QStringLiteral("Settings file cut short by the disk: %1").arg(path));
  }
  if (kept) ::unlink(before.constData());
  return status;
}

void checkWritten(QSettings::Status status, const QString& file) {
  if (status == QSettings::NoError) {
    writesFailing() = false;
    return;
  }
  if (prefs() && prefs()->path == file) prefs()->rewrite = true;
  const bool full = diskFullAt(file);
  Log::e(QStringLiteral("Settings cannot be written to %1%2").arg(file, full ? QStringLiteral(": the disk is full") : QString()));
  if (std::exchange(writesFailing(), true)) return;
  if (const WriteFailed& told = *onWriteFailed()) told(file, full);
}

// A change made on the UI thread, applied to the file's QSettings in turn.
void hand(std::function<void(QSettings&)> change) {
  writer().start([file = prefs()->file, change = std::move(change)] { change(*file); });
}

// The application object is not destroyed while a sync is under way: its
// destructor first waits for the writer, so a sync that ends meanwhile
// posts its outcome to a whole application, never to one half destroyed
// (the writer's thread would otherwise read the object as it goes).
void waitForTheWriterAtTheEnd(QCoreApplication* app) {
  static QCoreApplication* registered = nullptr;
  if (registered == app) return;
  registered = app;
  qAddPostRoutine([] {
    registered = nullptr;
    writer().waitForDone();
  });
}

// Syncs on the writer's thread; the outcome comes back to the UI thread.
void writeInBackground() {
  auto* app = QCoreApplication::instance();
  if (!app || !prefs()) return;
  waitForTheWriterAtTheEnd(app);
  QPointer<QCoreApplication> back(app);
  const QString path = prefs()->path;
  std::optional<QVariantMap> again;
  if (std::exchange(prefs()->rewrite, false)) again = prefs()->held;
  writer().start([file = prefs()->file, path, back, again] {
    const QSettings::Status status = syncWhole(*file, path, again);
    if (!back) return;
    QMetaObject::invokeMethod(
        back,
        [path, status] {
          // A store opened on another file meanwhile has its own outcome.
          if (prefs() && prefs()->path == path) checkWritten(status, path);
        },
        Qt::QueuedConnection);
  });
}

// A write is followed by a sync at the next turn of the event loop (one for
// a burst of writes), which tells whether the file took it.
void syncSoon() {
  static bool scheduled = false;
  auto* app = QCoreApplication::instance();
  if (scheduled || !app) return;
  scheduled = true;
  QTimer::singleShot(0, app, [] {
    scheduled = false;
    writeInBackground();
  });
}

bool isUnder(const QString& key, const QString& group) {
  return key.size() > group.size() && key.startsWith(group) && key.at(group.size()) == QLatin1Char('/');
}
}  // namespace

lumo::Seam<WriteFailed>& onWriteFailed() {
  static lumo::Seam<WriteFailed> seam;
  return seam;
}

void init(const QString& path) {
  if (prefs()) sync();
  writesFailing() = false;
  auto store = std::make_unique<Store>();
  if (path.isEmpty()) {
    store->file = std::make_shared<WrittenSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                    QStringLiteral("lumo-music"), QStringLiteral("settings"));
  } else {
    store->file = std::make_shared<WrittenSettings>(path, QSettings::IniFormat);
  }
  store->path = store->file->fileName();
  for (const QString& key : store->file->allKeys()) store->held.insert(key, store->file->value(key));
  prefs() = std::move(store);
}

bool isOpen() { return prefs() != nullptr; }
QString filePath() { return prefs() ? prefs()->path : QString(); }
void sync() {
  if (!prefs()) return;
  // What the writer still has to do comes first; then the file is the UI
  // thread's alone.
  writer().waitForDone();
  std::optional<QVariantMap> again;
  if (std::exchange(prefs()->rewrite, false)) again = prefs()->held;
  checkWritten(syncWhole(*prefs()->file, prefs()->path, again), prefs()->path);
}

static QVariant value(const QString& key) { return prefs() ? prefs()->held.value(key) : QVariant(); }

bool getBool(const QString& key, bool defaultValue) {
  const QVariant v = value(key);
  if (!v.isValid()) return defaultValue;
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  const QString s = v.toString().trimmed().toLower();
  if (s == QLatin1String("true") || s == QLatin1String("1")) return true;
  if (s == QLatin1String("false") || s == QLatin1String("0")) return false;
  return defaultValue;
}

int getInt(const QString& key, int defaultValue) {
  const QVariant v = value(key);
  if (!v.isValid()) return defaultValue;
  const qint64 wide = getInt64(key, defaultValue);
  // A value outside int (hand-edited file) is not squeezed into one.
  if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) return defaultValue;
  return static_cast<int>(wide);
}

qint64 getInt64(const QString& key, qint64 defaultValue) {
  const QVariant v = value(key);
  if (!v.isValid()) return defaultValue;
  bool ok = false;
  const qint64 i = v.toLongLong(&ok);
  if (ok) return i;
  // A value written as a double ("12.0") still reads as its integer part.
  const double d = v.toDouble(&ok);
  if (!ok || !std::isfinite(d) || std::fabs(d) >= 9.2e18) return defaultValue;
  return static_cast<qint64>(d);
}

double getDouble(const QString& key, double defaultValue) {
  const QVariant v = value(key);
  if (!v.isValid()) return defaultValue;
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok ? d : defaultValue;
}

QString getString(const QString& key, const QString& defaultValue) {
  const QVariant v = value(key);
  if (!v.isValid()) return defaultValue;
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
  return v.toString();
}

QStringList getStringList(const QString& key, const QStringList& defaultValue) {
  if (!prefs() || !prefs()->held.contains(key)) return defaultValue;
  const QVariant v = prefs()->held.value(key);
  // INI stores an empty list as an invalid value and a one-item list as a plain string.
  if (!v.isValid()) return {};
  if (v.typeId() == QMetaType::QString) return {v.toString()};
  return v.toStringList();
}

// Without an open store a write is dropped, as a read gives the default.
// A value the store already holds as it is is not written again: the file
// stays untouched (no lock file, no synced rewrite) when nothing changed.
static void store(const QString& key, const QVariant& v) {
  if (!prefs()) return;
  if (const auto it = prefs()->held.constFind(key); it != prefs()->held.constEnd()) {
    if (it->typeId() == v.typeId() && *it == v) return;
  }
  prefs()->held.insert(key, v);
  hand([key, v](QSettings& file) { file.setValue(key, v); });
  syncSoon();
}

void setBool(const QString& key, bool v) { store(key, v); }
void setInt(const QString& key, int v) { store(key, v); }
void setInt64(const QString& key, qint64 v) { store(key, v); }
void setDouble(const QString& key, double v) { store(key, v); }
void setString(const QString& key, const QString& v) { store(key, v); }
void setStringList(const QString& key, const QStringList& v) { store(key, v); }

bool contains(const QString& key) { return prefs() && prefs()->held.contains(key); }
void remove(const QString& key) {
  if (!prefs()) return;
  // Removing what is not there would still rewrite the file. As in
  // QSettings, a key takes the keys below it along.
  QVariantMap& held = prefs()->held;
  bool removed = held.remove(key) > 0;
  for (auto it = held.lowerBound(key); it != held.end();) {
    if (isUnder(it.key(), key)) {
      it = held.erase(it);
      removed = true;
    } else if (it.key().startsWith(key)) {
      ++it;
    } else {
      break;
    }
  }
  if (removed) {
    hand([key](QSettings& file) { file.remove(key); });
    syncSoon();
  }
}

}  // namespace Shared

// A number setting with the values it may take (see ReadWriteValue).
#define LUMO_NUMBER(name, type, key, def, lowest, highest)              \
  ReadWriteValue<type>& name() {                                        \
    static ReadWriteValue<type> v(QStringLiteral(key), def, lowest, highest); \
    return v;                                                           \
  }

#define LUMO_SETTING(name, type, key, def)           \
  ReadWriteValue<type>& name() {                     \
    static ReadWriteValue<type> v(QStringLiteral(key), def); \
    return v;                                        \
  }

LUMO_SETTING(sAlistUsed, bool, "alistUsed", false)
LUMO_SETTING(sWebDAVUsed, bool, "webdavUsed", false)
LUMO_SETTING(sBaiduUsed, bool, "baiduUsed", false)
LUMO_SETTING(sAliyunUsed, bool, "aliyunUsed", false)
LUMO_SETTING(sPan123Used, bool, "pan123Used", false)
LUMO_SETTING(sQuarkUsed, bool, "quarkUsed", false)
LUMO_SETTING(sJellyfinUsed, bool, "jellyfinUsed", false)
LUMO_SETTING(sNavidromeUsed, bool, "navidromeUsed", false)
LUMO_SETTING(sEmbyUsed, bool, "embyUsed", false)
LUMO_SETTING(sSubsonicUsed, bool, "subsonicUsed", false)
LUMO_SETTING(sAlistUser, QString, "alistUser", QString())
LUMO_SETTING(sWebDAVUser, QString, "webdavUser", QString())
LUMO_SETTING(sBaiduUser, QString, "baiduUser", QString())
LUMO_SETTING(sAliyunUser, QString, "aliyunUser", QString())
LUMO_SETTING(sPan123User, QString, "pan123User", QString())
LUMO_SETTING(sQuarkUser, QString, "quarkUser", QString())
LUMO_SETTING(sJellyfinUser, QString, "jellyfinUser", QString())
LUMO_SETTING(sNavidromeUser, QString, "navidromeUser", QString())
LUMO_SETTING(sEmbyUser, QString, "embyUser", QString())
LUMO_SETTING(sSubsonicUser, QString, "subsonicUser", QString())
LUMO_SETTING(sLyricPath, QString, "lyricPath", QString())
LUMO_SETTING(sVideoPath, QString, "videoPath", QString())
LUMO_SETTING(sImagePath, QString, "imagePath", QString())
LUMO_SETTING(sDownloadPath, QString, "downloadPath", QString())
LUMO_SETTING(sLocalPaths, QString, "localPaths", QString())
LUMO_SETTING(sBilibiliPermission, QString, "bilibiliPermission", QString())
LUMO_SETTING(sNetePermission, QString, "netePermission", QString())
LUMO_SETTING(sKugouPermission, QString, "kugouPermission", QString())
LUMO_SETTING(sQQPermission, QString, "qqPermission", QString())
LUMO_SETTING(sDisplaySize, QString, "displaySize", QStringLiteral("1124.0x760.0"))
LUMO_NUMBER(sMusicQuality, int, "musicQuality", 0, 0, 2)
LUMO_NUMBER(sColorMode, int, "colorMode", 4, 0, 8)
LUMO_NUMBER(sPosition, int, "position", 0, 0, std::numeric_limits<int>::max())
LUMO_NUMBER(sReleaseMode, int, "releaseMode", 0, 0, 2)
LUMO_NUMBER(sThemeMode, int, "themeMode", 0, 0, 2)
LUMO_NUMBER(sAnimateSpeed, int, "animateSpeed", 2, 0, 3)
LUMO_NUMBER(sRadiusWidth, int, "radiusWidth", 1, 0, 3)
LUMO_NUMBER(sCacheSize, qint64, "cacheSize", 8, 0, std::numeric_limits<qint64>::max())
LUMO_NUMBER(sDarkSideTimeout, qint64, "darkSideTimeout", 0, 0, std::numeric_limits<qint64>::max())
LUMO_NUMBER(sLightSideTimeout, qint64, "lightSideTimeout", 0, 0, std::numeric_limits<qint64>::max())
LUMO_NUMBER(sPopularTimeout, qint64, "popularTimeout", 0, 0, std::numeric_limits<qint64>::max())
LUMO_NUMBER(sToplistTimeout, qint64, "toplistTimeout", 0, 0, std::numeric_limits<qint64>::max())
LUMO_NUMBER(sVolume, double, "volume", 80.0, 0.0, 100.0)
LUMO_SETTING(sAutoCache, bool, "autoCache", true)
LUMO_SETTING(sGlobalHotkey, bool, "globalHotkey", true)
LUMO_SETTING(sQuarkWebHost, QString, "quarkWebHost", QStringLiteral("https://pan.quark.cn"))
LUMO_SETTING(sQuarkApiHost, QString, "quarkApiHost", QStringLiteral("https://drive-pc.quark.cn"))
LUMO_SETTING(sQuarkDomains, QString, "quarkDomains", QStringLiteral("quark.cn"))
LUMO_SETTING(sAliyunApiHost, QString, "aliyunApiHost", QStringLiteral("https://openapi.alipan.com"))
LUMO_SETTING(sQQUnifiedHost, QString, "qqUnifiedHost", QStringLiteral("https://u.y.qq.com"))
LUMO_SETTING(sQQLyricHost, QString, "qqLyricHost", QStringLiteral("https://c.y.qq.com"))
LUMO_SETTING(sQQSiteHost, QString, "qqSiteHost", QStringLiteral("y.qq.com"))
LUMO_SETTING(sQQGTk, qint64, "qqGTk", qint64(5381))
LUMO_SETTING(sQrcKey1, QString, "qrcKey1", QStringLiteral("!@#)(NHLiuy*$%^&"))
LUMO_SETTING(sQrcKey2, QString, "qrcKey2", QStringLiteral("123ZXC!@#)(*$%^&"))
LUMO_SETTING(sQrcKey3, QString, "qrcKey3", QStringLiteral("!@#)(*$%^&abcDEF"))
LUMO_SETTING(sQQCoverHost, QString, "qqCoverHost", QStringLiteral("http://imgcache.qq.com"))
LUMO_SETTING(sSourceSwitchUrl, QString, "sourceSwitchUrl", QString())
LUMO_SETTING(sVersionInfoUrl, QString, "versionInfoUrl", QString())
LUMO_SETTING(sNeteaseHost, QString, "neteaseHost", QStringLiteral("https://music.163.com"))
LUMO_SETTING(sBilibiliApiHost, QString, "bilibiliApiHost", QStringLiteral("https://api.bilibili.com"))
LUMO_SETTING(sBilibiliVideoSite, QString, "bilibiliVideoSite", QStringLiteral("https://www.bilibili.com"))
LUMO_SETTING(sBilibiliSearchSite, QString, "bilibiliSearchSite", QStringLiteral("https://search.bilibili.com"))
LUMO_SETTING(sMakerName, QString, "makerName", QStringLiteral("开发者"))
LUMO_SETTING(sDownloadPageUrl, QString, "downloadPageUrl", QString())
LUMO_SETTING(sBaiduOAuthHost, QString, "baiduOAuthHost", QStringLiteral("https://openapi.baidu.com"))
LUMO_SETTING(sBaiduApiHost, QString, "baiduApiHost", QStringLiteral("https://pan.baidu.com"))
LUMO_SETTING(sPan123Host, QString, "pan123Host", QStringLiteral("https://www.123pan.com"))
LUMO_SETTING(sAliyunWebHost, QString, "aliyunWebHost", QStringLiteral("https://www.alipan.com"))
LUMO_SETTING(sBaiduClientId, QString, "baiduClientId", QString())
LUMO_SETTING(sBaiduClientSecret, QString, "baiduClientSecret", QString())
LUMO_SETTING(sAliyunClientId, QString, "aliyunClientId", QString())
LUMO_SETTING(sAliyunClientSecret, QString, "aliyunClientSecret", QString())

#undef LUMO_SETTING
#undef LUMO_NUMBER

const QStringList& makerLinkKeys() {
  static const QStringList keys{QStringLiteral("dy"), QStringLiteral("tt"), QStringLiteral("xg"),
                                QStringLiteral("bli"), QStringLiteral("xhs"), QStringLiteral("bd"),
                                QStringLiteral("ks"), QStringLiteral("zh"), QStringLiteral("wb")};
  return keys;
}

QString makerLink(const QString& key) {
  if (!makerLinkKeys().contains(key)) return {};
  return Shared::isOpen() ? Shared::getString(QStringLiteral("makerLink_") + key, QString()) : QString();
}

QSizeF displaySize() {
  const QStringList parts = sDisplaySize().get().split(QLatin1Char('x'));
  if (parts.size() != 2) return QSizeF(1124, 760);
  bool okW = false, okH = false;
  const double w = parts[0].trimmed().toDouble(&okW);
  const double h = parts[1].trimmed().toDouble(&okH);
  // Not a number, not a size or one no screen has (only the program writes
  // this text, so it was damaged): fall back to the default.
  constexpr double kLargest = 16384;
  const auto sane = [](bool ok, double v) { return ok && std::isfinite(v) && v > 0 && v <= kLargest; };
  if (!sane(okW, w) || !sane(okH, h)) return QSizeF(1124, 760);
  return QSizeF(w, h);
}

double playWidth() { return std::clamp(displaySize().width() * 0.2, 260.0, 360.0); }

QString doubleText(double value) {
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
    return QString::number(static_cast<qint64>(value)) + QStringLiteral(".0");
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

#define LUMO_TEXT_SETTING(name, key, def)                           \
  ReadWriteValue<QString>& name() {                                 \
    static ReadWriteValue<QString> v(QStringLiteral(key), def);     \
    return v;                                                       \
  }

LUMO_TEXT_SETTING(sNeteaseWeapiKey, "neteaseWeapiKey", QStringLiteral("0CoJUm6Qyw8W8jud"))
LUMO_TEXT_SETTING(sNeteaseWeapiIv, "neteaseWeapiIv", QStringLiteral("0102030405060708"))
LUMO_TEXT_SETTING(sNeteaseLinuxapiKey, "neteaseLinuxapiKey", QStringLiteral("rFgB&h#%2?^eDg:Q"))
LUMO_TEXT_SETTING(sNeteaseRsaKey, "neteaseRsaKey",
                  QStringLiteral("MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQDgtQn2JZ34ZC28NWYpAUd98iZ37BUrX/aKzmFbt7clFSs6"
                                 "sXqHauqKWqdtLkF2KexO40H1YTX8z2lSgBBOAxLsvaklV8k4cBFK9snQXE9/DDaFt6Rr7iVZMldczhC0JNgT"
                                 "z+SHXT6CBHuX3e9SdB1Ua44oncaTWz7OBGLbCiK45wIDAQAB"))
LUMO_TEXT_SETTING(sKugouSearchHost, "kugouSearchHost", QStringLiteral("http://mobilecdn.kugou.com"))
LUMO_TEXT_SETTING(sKugouLyricHost, "kugouLyricHost", QStringLiteral("http://lyrics.kugou.com"))
LUMO_TEXT_SETTING(sKugouAlbumHost, "kugouAlbumHost", QStringLiteral("https://m3ws.kugou.com"))
LUMO_TEXT_SETTING(sKugouSalt, "kugouSalt", QStringLiteral("NVPh5oo715z5DIWAeQlhMDsWXXQV4hwt"))
LUMO_TEXT_SETTING(sKugouKrcKey, "kugouKrcKey", QStringLiteral("404761775e3274475136312dced26e69"))
LUMO_TEXT_SETTING(sKugouMid, "kugouMid", QString())
LUMO_TEXT_SETTING(sKugouDfid, "kugouDfid", QString())

#undef LUMO_TEXT_SETTING
