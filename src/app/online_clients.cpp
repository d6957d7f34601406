/*
 * Builds the three lyric clients from the stored settings and binds them into the calls of the
 * lyric search. Each builder asks its config for a fault text and returns either a client or,
 * after one log line, null, so one unusable service does not keep the others from being built. QQ
 * also needs three cipher keys for its lyric decoder.
 */
#include "app/online_clients.h"

#include <QCoreApplication>

#include "api/kugou/kugou_client.h"
#include "api/netease/netease_client.h"
#include "api/qq/qq_client.h"
#include "foundation/address.h"
#include "foundation/log.h"
#include "foundation/storage.h"
#include "lyrics/lyric_decode.h"

namespace online_clients {

namespace {

// The cipher reads the first 8 characters of each key, as bytes.
std::optional<lumo::QrcKeys> qrcKeysFromSettings(QString* fault) {
  lumo::QrcKeys keys;
  const std::pair<ReadWriteValue<QString>*, QByteArray*> settings[] = {
      {&sQrcKey1(), &keys.key1}, {&sQrcKey2(), &keys.key2}, {&sQrcKey3(), &keys.key3}};
  for (const auto& [setting, key] : settings) {
    const QString text = setting->get();
    // Characters from 0x100 up have no Latin-1 byte, and toLatin1 would silently put another in
    // their place. Below that each character is one byte ("é" is 0xE9), so 8 characters give the 8
    // bytes needed.
    const bool latin1 = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
    if (text.size() < 8 || !latin1) {
      *fault = QCoreApplication::translate("Online", "设置 %1 不是至少 8 个字符的密钥").arg(setting->key());
      return std::nullopt;
    }
    *key = text.toLatin1();
  }
  return keys;
}

std::shared_ptr<music_api::QQ> qqFromSettings() {
  const music_api::QqConfig config = music_api::qqConfigFromSettings();
  QString fault = config.fault();
  // The keys are looked at only when the config has no fault, so the first fault found is the one
  // logged; either kind leaves this empty.
  const auto keys = fault.isEmpty() ? qrcKeysFromSettings(&fault) : std::nullopt;
  if (!keys) {
    Log::e(QStringLiteral("QQ 音乐不可用：%1").arg(fault));
    return nullptr;
  }
  // The keys are captured by value because the decoder can run after this function has returned.
  return std::make_shared<music_api::QQ>(config, [keys = *keys](const QString& hex) {
    return lumo::decodeQrc(hex, keys).text;
  });
}

std::shared_ptr<music_api::KuGou> kugouFromSettings() {
  music_api::KugouConfig config = music_api::kugouConfigFromSettings();
  if (const QString fault = config.fault(); !fault.isEmpty()) {
    Log::e(QStringLiteral("酷狗不可用：%1").arg(fault));
    return nullptr;
  }
  return std::make_shared<music_api::KuGou>(config, &lumo::decodeKrcText);
}

std::shared_ptr<music_api::Netease> neteaseFromSettings() {
  const music_api::NeteaseConfig config = music_api::neteaseConfigFromSettings();
  if (const QString fault = config.fault(); !fault.isEmpty()) {
    Log::e(QStringLiteral("网易云音乐不可用：%1").arg(fault));
    return nullptr;
  }
  return std::make_shared<music_api::Netease>(config);
}

}  // namespace

lyric_service::OnlineCalls callsFromSettings() {
  const QString coverHost = withoutTrailingSlash(sQQCoverHost().get());
  // C++ does not fix the order in which these arguments are evaluated, so the builders' log lines
  // can come in any order.
  return lyric_service::onlineCalls(qqFromSettings(), kugouFromSettings(), neteaseFromSettings(), coverHost);
}

}  // namespace online_clients
