#include "support/loopback_only.h"

#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkProxyFactory>

#include <utility>

namespace lumo::test {

namespace {

QMutex gMutex;
QStringList gOutside;

bool isLoopback(const QString& host) {
  if (host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

class Factory : public QNetworkProxyFactory {
 public:
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
    const QString host = query.peerHostName();
    if (isLoopback(host)) return {QNetworkProxy(QNetworkProxy::NoProxy)};
    {
      QMutexLocker lock(&gMutex);
      gOutside.append(host);
    }
    // Port 1 of a loopback address: nothing listens, the connection is
    // refused, and the proxy never asks for the host's address.
    return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 1)};
  }
};

}  // namespace

void LoopbackOnly::install() { QNetworkProxyFactory::setApplicationProxyFactory(new Factory); }

QStringList LoopbackOnly::takeOutsideHosts() {
  QMutexLocker lock(&gMutex);
  return std::exchange(gOutside, {});
}

}  // namespace lumo::test
