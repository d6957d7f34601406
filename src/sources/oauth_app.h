#pragma once

// The OAuth applications of Baidu netdisk and Aliyun drive: their client id
// and secret, and the authorisation link the user opens to get a code.
//
// Each value is the setting ("baiduClientId", "baiduClientSecret",
// "aliyunClientId", "aliyunClientSecret") when it is not empty, else what
// the build was configured with (CMake cache values LUMO_BAIDU_CLIENT_ID,
// LUMO_BAIDU_CLIENT_SECRET, LUMO_ALIYUN_CLIENT_ID, LUMO_ALIYUN_CLIENT_SECRET;
// empty unless given). They are read at each use, so a changed setting
// counts at once, and never written to the log.
//
//   const OAuthApp app = oauthApp(PluginType::baidu);
//   if (!app.missing.isEmpty()) { toast(unconfiguredText(app.missing)); return; }
//
// UI thread only (settings).

#include "database/enums.h"

#include <QString>
#include <QStringList>

#include <optional>

struct OAuthApp {
  QString clientId;
  QString clientSecret;
  // The setting keys of the empty values, id first.
  QStringList missing;
};

// The application of baidu or aliyun; any other kind has none (both missing).
OAuthApp oauthApp(PluginType type);

// "未配置应用凭据：" followed by the missing keys.
QString unconfiguredText(const QStringList& missing);

// The authorisation page of baidu or aliyun with the current client id and
// host settings; none for another kind or while the client id is missing.
std::optional<QString> authorizeLink(PluginType type);
