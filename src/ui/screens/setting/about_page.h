#pragma once

// `AboutPage`, the settings category "关于信息": a card about the maker
// with links to the maker's nine pages, a card about the application with
// its version and the way to the latest version's download page, and the
// change log (`ChangeLog`), asked again each time the page is built while
// it holds no entry.
//
// UI thread only.

#include "api/change_log.h"

#include <QWidget>

namespace kit {
class Text;
}
class QScrollArea;

// A maker link: the badge "assets/about/<key>.svg", 36 square; a tap opens
// `link` in the browser (http and https only).
QWidget* aboutButton(const QString& key, const QString& link);

class AboutPage : public QWidget {
  Q_OBJECT
 public:
  explicit AboutPage(QWidget* parent = nullptr);

  QString versionText() const;
  QList<change_log::Entry> entries() const { return entries_; }
  QWidget* changeLogView() const { return log_; }
  static const QString kNoVersion;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void showEntries(const QList<change_log::Entry>& entries);
  QWidget* authorTitle_;
  QWidget* linkRow_;
  QWidget* nameLine_;
  QWidget* appTitle_;
  QWidget* appRow_;
  QWidget* logTitle_;
  QWidget* log_;
  QScrollArea* list_;
  kit::Text* version_ = nullptr;
  QList<change_log::Entry> entries_;
};
