/*
 * Fetches the per-source switches at start and writes them into the settings. checkPermission
 * starts fetchSwitches without waiting for it, and that passes the body on to applySwitches. When
 * no address is set or the request fails, the stored switches remain.
 */
#include "sources/online/online_start.h"

#include "foundation/http.h"
#include "foundation/log.h"
#include "foundation/storage.h"
#include "foundation/unattended.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <utility>

namespace netease_service {

// Milliseconds since the epoch in UTC, taken from the wall clock, so it can jump when the system
// time is changed.
qint64 timestamp() { return QDateTime::currentMSecsSinceEpoch(); }

void checkPermission() {
  lumo::unattended(fetchSwitches(), QStringLiteral("The source switch fetch"));
}

QCoro::Task<> fetchSwitches() {
  const QString address = sSourceSwitchUrl().get();
  if (address.isEmpty()) {
    Log::d("netease_service: no source switch address set, keeping the stored switches");
    co_return;
  }
  const Http::Params params{{QStringLiteral("timestamp"), timestamp()}};
  QByteArray body;
  try {
    auto request = Http::get<QByteArray>(address, Http::Options(), params);
    body = co_await std::move(request);
  } catch (const std::exception& e) {
    // Offline starts are normal: the last fetched switches stay in force.
    Log::d(QStringLiteral("netease_service: source switches not fetched (%1)").arg(QString::fromUtf8(e.what())));
    co_return;
  }
  // Outside the try block, so only a failed request is treated as being offline. The count
  // returned here is not used.
  applySwitches(body);
}

int applySwitches(const QByteArray& body) {
  const QJsonDocument document = QJsonDocument::fromJson(body);
  if (!document.isObject()) {
    Log::e("netease_service: the source switch file is not a JSON object; nothing stored");
    return 0;
  }
  const QJsonObject switches = document.object();
  // The order matters, because the loop stops at the first bad member. Pointers let it write to
  // the settings themselves.
  const std::array<std::pair<const char*, ReadWriteValue<QString>*>, 4> members{{
      {"bilibili", &sBilibiliPermission()},
      {"qq", &sQQPermission()},
      {"kugou", &sKugouPermission()},
      {"netease", &sNetePermission()},
  }};
  int stored = 0;
  for (const auto& [name, setting] : members) {
    const QJsonValue value = switches.value(QLatin1String(name));
    // With "bilibili" and "qq" present but "kugou" missing, two are stored and "netease" is not
    // looked at. An empty text is still a text and is stored.
    if (!value.isString()) {
      Log::e(QStringLiteral("netease_service: the source switch \"%1\" is missing or not a text; it and the "
                            "ones after it keep their stored values")
                 .arg(QLatin1String(name)));
      break;
    }
    setting->set(value.toString());
    ++stored;
  }
  return stored;
}

}  // namespace netease_service
