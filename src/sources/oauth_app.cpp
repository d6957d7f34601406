/*
 * Looks up the client id and secret of an OAuth application, the setting first and the built-in
 * value second, and builds the authorisation link from the id. oauthApp() reports empty values by
 * setting key, which unconfiguredText() turns into a message; authorizeLink() takes its id through
 * oauthApp(), so both follow the same precedence.
 */
#include "sources/oauth_app.h"

#include "foundation/address.h"
#include "foundation/storage.h"

#include <QCoreApplication>
#include <QUrl>

// Set by the build from its cache values (sources.cmake), for this file only.
#ifndef LUMO_BAIDU_CLIENT_ID
#define LUMO_BAIDU_CLIENT_ID ""
#endif
#ifndef LUMO_BAIDU_CLIENT_SECRET
#define LUMO_BAIDU_CLIENT_SECRET ""
#endif
#ifndef LUMO_ALIYUN_CLIENT_ID
#define LUMO_ALIYUN_CLIENT_ID ""
#endif
#ifndef LUMO_ALIYUN_CLIENT_SECRET
#define LUMO_ALIYUN_CLIENT_SECRET ""
#endif

namespace {

// Spaces around a setting are dropped, so "  " counts as unset and falls back to the built value,
// which is used untrimmed.
QString settingOrBuilt(ReadWriteValue<QString>& setting, const char* built) {
  const QString value = setting.get().trimmed();
  return value.isEmpty() ? QString::fromUtf8(built) : value;
}

OAuthApp appOf(ReadWriteValue<QString>& id, const char* builtId, ReadWriteValue<QString>& secret,
               const char* builtSecret, const QString& idKey, const QString& secretKey) {
  OAuthApp app{settingOrBuilt(id, builtId), settingOrBuilt(secret, builtSecret), {}};
  if (app.clientId.isEmpty()) app.missing << idKey;
  if (app.clientSecret.isEmpty()) app.missing << secretKey;
  return app;
}

}  // namespace

OAuthApp oauthApp(PluginType type) {
  switch (type) {
    case PluginType::baidu:
      return appOf(sBaiduClientId(), LUMO_BAIDU_CLIENT_ID, sBaiduClientSecret(), LUMO_BAIDU_CLIENT_SECRET,
                   QStringLiteral("baiduClientId"), QStringLiteral("baiduClientSecret"));
    case PluginType::aliyun:
      return appOf(sAliyunClientId(), LUMO_ALIYUN_CLIENT_ID, sAliyunClientSecret(), LUMO_ALIYUN_CLIENT_SECRET,
                   QStringLiteral("aliyunClientId"), QStringLiteral("aliyunClientSecret"));
    default:
      // Both keys are listed as missing, so a caller that checks `missing` stops here too.
      return OAuthApp{{}, {}, {QStringLiteral("clientId"), QStringLiteral("clientSecret")}};
  }
}

QString unconfiguredText(const QStringList& missing) {
  return QCoreApplication::translate("Sources", "未配置应用凭据：") +
         missing.join(QCoreApplication::translate("Sources", "、"));
}

std::optional<QString> authorizeLink(PluginType type) {
  if (type != PluginType::baidu && type != PluginType::aliyun) return std::nullopt;
  const QString id = oauthApp(type).clientId;
  // A missing secret does not stop the link: only the id goes into it.
  if (id.isEmpty()) return std::nullopt;
  const QString encodedId = QString::fromLatin1(QUrl::toPercentEncoding(id));
  // %1 is the lowest marker, so the single arg() fills it and leaves %2C, an encoded comma,
  // intact; a second arg() would overwrite the %2.
  if (type == PluginType::baidu)
    return withoutTrailingSlash(sBaiduOAuthHost().get()) +
           QStringLiteral("/oauth/2.0/authorize?response_type=code&client_id=%1&redirect_uri=oob"
                          "&scope=basic%2Cnetdisk")
               .arg(encodedId);
  return withoutTrailingSlash(sAliyunWebHost().get()) +
         QStringLiteral("/o/oauth/authorize?client_id=%1&redirect_uri=oob&scope=user:base,file:all:read"
                        "&response_type=code")
             .arg(encodedId);
}
