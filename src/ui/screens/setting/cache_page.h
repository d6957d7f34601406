#pragma once

// `CachePage`, the settings category "下载缓存": the automatic-cache switch,
// the size and entry count of the video cache folder (measured off the UI
// thread each time the page opens), the action that clears the cache with
// the library and restarts the program, and three download rows that live
// only while the page is open.
//
// UI thread only.

#include "foundation/state.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

class Cache : public lumo::StateNotifier<bool> {
 public:
  Cache();
  bool autoCache;
  qint64 cacheSize;
  int cachedSongs = 0;
  int downloadQuality = 0;
  // The stored download folder ("/" before the first start has set one).
  QString downloadPath;
  int downloadedSongs = 0;

  void toggleAutoCache();
  void setCacheSize(qint64 bytes);
  void setCachedSongs(int count);
  void setDownloadPath(const QString& folder);
  void setDownloadQuality(int index);

 private:
  void flip() { setState(!state()); }
};

lumo::Provider<Cache>& cacheProvider();

namespace cache_page {
QStringList downloadQualities();
// Measures the video folder and hands the result to `Cache`.
QCoro::Task<> measure();
// The confirmed clear: the video folder (deleted on a worker thread), the
// stored size, the library database; then the program starts again with its
// own arguments and this process ends with 0. Each step waits for the one
// before.
QCoro::Task<> clearAndRestart();
}  // namespace cache_page

class CachePage : public QWidget {
  Q_OBJECT
 public:
  explicit CachePage(QWidget* parent = nullptr);
  static QString clearTitle();
  static QString clearMessage();
};
