#include "foundation/kept_managers.h"

#include <QCoreApplication>
#include <QThread>

#include <deque>

namespace net {

namespace {

// Oldest first.
std::deque<std::shared_ptr<QNetworkAccessManager>>& kept() {
  static auto* all = new std::deque<std::shared_ptr<QNetworkAccessManager>>;
  return *all;
}

}  // namespace

std::shared_ptr<QNetworkAccessManager> keptManager() {
  Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
  kept().push_back(std::make_shared<QNetworkAccessManager>());
  if (kept().size() > kKeptManagers) kept().pop_front();
  return kept().back();
}

bool keepsManagers() { return !kept().empty(); }

void releaseKeptManagers() { kept().clear(); }

}  // namespace net
