/*
 * Builds the two constant lists of catalogue rows, with the lookups, text forms and hashes that go
 * with them. The rows are made once, on first use, and keep their labels in the source language;
 * shown() translates at display time, so the stored name can go on serving as a key. nameOf()
 * finds an official row by the index of its PluginType, which ties the order of that list to the
 * enum. The two list providers start their notifiers from these constants, and
 * CatalogueItems::set() changes the notifier's list while the constants stay as built.
 */
#include "sources/plugin_item.h"

#include "sources/oauth_app.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>


namespace {

using Setting = QList<std::pair<QString, QString>>;

// Adds no quotation marks: an absent value prints as the word null, just as a text "null" would.
QString quoted(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }

// Labels sit under the plain key and example values under the key plus "_default": for "username"
// the label is the marked text and "username_default" holds "admin". Code that reads the form
// depends on this pairing.
Setting serverForm(const QString& url, const QString& user, const QString& password) {
  // QT_TRANSLATE_NOOP only marks the literal for the translation tools and yields it unchanged, so
  // the stored label is still the source text.
  return {{"url", QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "网址链接"))},
          {"username", QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "账号信息"))},
          {"password", QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "密码信息"))},
          {"url_default", url},
          {"username_default", user},
          {"password_default", password}};
}

// Names, makers, descriptions and form labels are source texts of the
// context "Plugins": the plugin screens show them translated, while the
// name stays the catalogue's key.
PluginItem official(const char* name, const char* author, const char* description, const char* icon, const char* url,
                    Setting setting, quint32 color, std::optional<QString> route, PluginType type) {
  return PluginItem{QString::fromUtf8(name), QString::fromUtf8(author), QString::fromUtf8(description),
                    QStringLiteral("1.0.0"),  QString::fromUtf8(icon),   QString::fromUtf8(url),
                    std::move(setting),       color,                     std::move(route),
                    type};
}

}  // namespace

// The source text itself is the lookup key, passed as UTF-8, so editing a marked literal also
// detaches it from its translation. The lookup runs at each call and thus follows the translators
// installed at that moment. The temporary byte array lives until translate() returns, which keeps
// the pointer valid.
QString plugin_item::shown(const QString& source) {
  return QCoreApplication::translate("Plugins", source.toUtf8().constData());
}

// The enum index is used directly as the row number. An index outside the list falls back to the
// enum's own text, which is not translated.
QString plugin_item::nameOf(PluginType type) {
  const QList<PluginItem>& rows = officialItems();
  const qsizetype row = toIndex(type);
  return row >= 0 && row < rows.size() ? shown(rows.at(row).name) : toString(type);
}

// True also for a key whose value is empty, a case settingValue() cannot tell from a missing key.
bool PluginItem::hasSetting(const QString& key) const {
  for (const auto& [k, v] : setting)
    if (k == key) return true;
  return false;
}

// With duplicate keys the first entry wins; a missing key gives a null QString.
QString PluginItem::settingValue(const QString& key) const {
  for (const auto& [k, v] : setting)
    if (k == key) return v;
  return {};
}

QString PluginItem::toString() const {
  QStringList entries;
  for (const auto& [k, v] : setting) entries << k + QStringLiteral(": ") + v;
  // All ten values go into one arg() call, so a "%1" inside a name or description is not taken for
  // a placeholder, as it could be with chained calls. The colour is padded to eight hex digits:
  // 0xFF1296DB prints as Color(0xff1296db). The leading :: is needed because this member function
  // hides the free toString().
  return QStringLiteral("PluginItem(name: %1, author: %2, description: %3, version: %4, icon: %5, url: %6, "
                        "setting: {%7}, color: %8, route: %9, type: %10)")
      .arg(name, author, description, version, icon, url, entries.join(QStringLiteral(", ")),
           color ? QStringLiteral("Color(0x%1)").arg(*color, 8, 16, QLatin1Char('0')) : QStringLiteral("null"),
           quoted(route), type ? ::toString(*type) : QStringLiteral("null"));
}

QString Dir::toString() const { return QStringLiteral("Dir(name: %1, path: %2)").arg(name, path); }
QString Music::toString() const { return QStringLiteral("Music(name: %1, modified: %2)").arg(name, modified); }

size_t qHash(const PluginItem& item, size_t seed) {
  QtPrivate::QHashCombine combine;
  seed = combine(seed, item.name);
  seed = combine(seed, item.author);
  seed = combine(seed, item.description);
  seed = combine(seed, item.version);
  seed = combine(seed, item.icon);
  seed = combine(seed, item.url);
  // The pairs are combined in list order, since equality of the form depends on order as well.
  for (const auto& [k, v] : item.setting) {
    seed = combine(seed, k);
    seed = combine(seed, v);
  }
  seed = combine(seed, item.color.value_or(0));
  seed = combine(seed, item.route.value_or(QString()));
  seed = combine(seed, item.type ? toIndex(*item.type) : -1);
  return seed;
}
size_t qHash(const Dir& dir, size_t seed) { return qHashMulti(seed, dir.name, dir.path); }
size_t qHash(const Music& music, size_t seed) { return qHashMulti(seed, music.name, music.modified); }

// Asked for at each use and not kept in the catalogue rows, which are built once and would hold on
// to an old id.
QString baiduClientId() { return oauthApp(PluginType::baidu).clientId; }
QString aliyunClientId() { return oauthApp(PluginType::aliyun).clientId; }

// Inserting or moving a row shifts the names nameOf() returns for the kinds after it, so change
// the enum and this list together. The returned reference stays valid for the rest of the program.
const QList<PluginItem>& officialItems() {
  static const QList<PluginItem> rows = [] {
    // The pages' public form without the client id: the link the page
    // opens is built at use (authorizeLink), with the configured id.
    const QString baiduAuth = QStringLiteral(
        "https://openapi.baidu.com/oauth/2.0/authorize?response_type=code&redirect_uri=oob&scope=basic%2Cnetdisk");
    const QString aliyunAuth = QStringLiteral(
        "https://www.alipan.com/o/oauth/authorize?redirect_uri=oob&scope=user:base,file:all:read&response_type=code");
    // Kinds reached through a server address use serverForm(). Where the form has a "token" label,
    // "code" is the path of a picture and "launch" a link, so neither of them is a label to
    // translate. Names given as plain literals, such as "WebDAV", are not marked for translation
    // and double as their own display text. The media servers carry no route.
    return QList<PluginItem>{
        official("Alist", "Official", QT_TRANSLATE_NOOP("Plugins", "支持多种存储的文件列表程序，使用 Gin 和 Solidjs"),
                 "assets/plugin/alist.svg", "https://alist.nn.ci",
                 serverForm("http://192.168.1.2:5244", "admin", "password"), 0xFF1296DB,
                 QStringLiteral("alist_setting"), PluginType::alist),
        official("WebDAV", "Official", QT_TRANSLATE_NOOP("Plugins", "基于 HTTP 1.1协议的通信协议"),
                 "assets/plugin/webdav.svg", "https://zh.wikipedia.org/wiki/WebDAV",
                 serverForm("http://192.168.1.2:8080/dav", "admin", "password"), 0xFFD81E06,
                 QStringLiteral("webdav_setting"), PluginType::webdav),
        official(QT_TRANSLATE_NOOP("Plugins", "百度网盘"), QT_TRANSLATE_NOOP("Plugins", "百度"),
                 QT_TRANSLATE_NOOP("Plugins", "记录每一份热爱,让美好永远陪伴"), "assets/plugin/baidu.svg",
                 "https://pan.baidu.com",
                 {{"token", QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "授权码信息"))},
                  {"code", "assets/plugin/baidu_auth.png"},
                  {"launch", baiduAuth}},
                 0xFF3245DF, QStringLiteral("baidu_setting"), PluginType::baidu),
        official(
            QT_TRANSLATE_NOOP("Plugins", "阿里云盘"), QT_TRANSLATE_NOOP("Plugins", "阿里巴巴"),
            QT_TRANSLATE_NOOP(
                "Plugins",
                "速度快、不打扰、够安全、易于分享的网盘，你可以在这里存储、管理和探索内容，尽情打造丰富的数字世界。"),
            "assets/plugin/aliyun.svg", "https://www.alipan.com",
            {{"token", QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "授权码信息"))},
             {"code", "assets/plugin/aliyun_auth.png"},
             {"launch", aliyunAuth}},
            0xFF5A20E0, QStringLiteral("aliyun_setting"), PluginType::aliyun),
        official(QT_TRANSLATE_NOOP("Plugins", "123网盘"), QT_TRANSLATE_NOOP("Plugins", "123网盘"),
                 QT_TRANSLATE_NOOP("Plugins", "支持免登录下载和直链下载多种方式"), "assets/plugin/back123.svg",
                 "https://www.123pan.com",
                 {{"username", QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "账号信息"))},
                  {"password", QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "密码信息"))},
                  {"username_default", "13800000000"},
                  {"password_default", "password"}},
                 0xFFFC7113, QStringLiteral("pan123_setting"), PluginType::pan123),
        official(QT_TRANSLATE_NOOP("Plugins", "夸克网盘"), QT_TRANSLATE_NOOP("Plugins", "夸克网盘"),
                 QT_TRANSLATE_NOOP("Plugins", "电脑高效拍档 一键存爽快看"), "assets/plugin/quark.svg",
                 "https://pan.quark.cn",
                 {{"token", QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "Cookie信息"))},
                  {"code", "assets/plugin/quark_auth.png"},
                  {"launch", "https://alist.nn.ci/zh/guide/drivers/quark.html#cookie"}},
                 0xFF0D53FF, QStringLiteral("quark_setting"), PluginType::quark),
        official("Jellyfin", "Jellyfin", "The Free Software Media System", "assets/plugin/jellyfin.svg",
                 "https://jellyfin.org", serverForm("http://192.168.1.2:8096", "admin", "password"), 0xFF9C27B0,
                 std::nullopt, PluginType::jellyfin),
        official("Navidrome", "Navidrome", "Your Personal Streaming Service", "assets/plugin/navidrome.svg",
                 "https://www.navidrome.org", serverForm("http://192.168.1.2:4533", "admin", "password"), 0xFF2196F3,
                 std::nullopt, PluginType::navidrome),
        official("Emby", "Emby", "TAKE YOUR MEDIA ANYWHERE WITH EMBY", "assets/plugin/emby.svg", "https://emby.media",
                 serverForm("http://192.168.1.2:8096", "admin", "password"), 0xFF4CAF50, std::nullopt,
                 PluginType::emby),
        official("Subsonic", "Subsonic", "Your complete, personal media streamer.", "assets/plugin/subsonic.png",
                 "https://www.subsonic.org", serverForm("http://192.168.1.2:4040", "admin", "password"), 0xFFFFEB3B,
                 std::nullopt, PluginType::subsonic),
    };
  }();
  return rows;
}

const QList<PluginItem>& communityItems() {
  static const QList<PluginItem> rows = [] {
    // Shared by the rows that ask for the same four keys; a change here alters the form of all of
    // them.
    const QStringList keys4 = {"access_key_id", "access_key_secret", "endpoint", "bucket_name"};
    const QList<std::pair<QString, QStringList>> table = {
        {"OneDrive", {"client_id", "client_secret", "tenant_id", "access_token"}},
        {"Google Drive", {"client_id", "client_secret", "access_token"}},
        {"Dropbox", {"access_token"}},
        {"Box", {"client_id", "client_secret", "access_token"}},
        {QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "百度网盘")), {"access_token"}},
        {QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "蓝奏云")), {"username", "password"}},
        {QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "天翼云")), {"username", "password"}},
        {QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "华为云")), {"username", "password"}},
        {QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "阿里云")), keys4},
        {QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "腾讯云")), {"app_id", "app_key", "bucket_name"}},
        {QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "京东云")), keys4},
        {QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "滴滴云")), keys4},
        {QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "小米云")), keys4},
        {QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "金山云")), keys4},
        {QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "网易云")), keys4},
        {QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "和彩云")), keys4},
        {QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "360云盘")), keys4},
        {QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "微云")), keys4},
        {QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "坚果云")), keys4},
        {QString::fromUtf8(QT_TRANSLATE_NOOP("Plugins", "海盗湾")), keys4},
    };
    QList<PluginItem> out;
    for (const auto& [name, keys] : table) {
      Setting setting;
      // These forms hold sample values and no labels: "access_token" becomes "your_access_token".
      for (const QString& key : keys) setting.append({key, QStringLiteral("your_") + key});
      // The description is assembled from the name, for example "Dropbox plugin allows you to
      // access your files on Dropbox.", so it is not one of the texts marked for translation. The
      // type stays empty because these rows stand for no PluginType; code that takes a row from
      // this list must check it before use.
      out.append(PluginItem{name, QStringLiteral("Community"),
                            name + QStringLiteral(" plugin allows you to access your files on ") + name +
                                QLatin1Char('.'),
                            QStringLiteral("1.0.0"), QStringLiteral("assets/plugin/aliyun.svg"),
                            QStringLiteral("https://github.com/topics/cloud-storage"), setting, std::nullopt,
                            QStringLiteral("alist_setting"), std::nullopt});
    }
    return out;
  }();
  return rows;
}

// Edits a copy and hands the whole list over in one setState(). A matching row is replaced
// entirely, including fields left empty in the new item, so pass a complete item. A name that
// matches no row leaves the contents as they were, though setState() still runs.
void CatalogueItems::set(const PluginItem& item) {
  QList<PluginItem> next = state();
  for (PluginItem& row : next)
    if (row.name == item.name) row = item;
  setState(std::move(next));
}

// A newly created notifier starts from the constant rows again, so replacements made in an earlier
// one are not carried over.
lumo::Provider<OfficialItem>& officialItemProvider() {
  static lumo::Provider<OfficialItem> provider{[] { return std::make_unique<OfficialItem>(officialItems()); },
                                               lumo::Disposal::autoDispose};
  return provider;
}

// Separate from the official list: one name occurs in both catalogues, and a set() here leaves the
// official row of that name alone.
lumo::Provider<CommunityItem>& communityItemProvider() {
  static lumo::Provider<CommunityItem> provider{[] { return std::make_unique<CommunityItem>(communityItems()); },
                                                lumo::Disposal::autoDispose};
  return provider;
}

// Starts empty, so a reader must cope with no plugin having been chosen.
lumo::StateProvider<std::optional<PluginItem>>& pluginProvider() {
  static lumo::StateProvider<std::optional<PluginItem>> provider{[] { return std::optional<PluginItem>{}; }};
  return provider;
}
