#pragma once

// `PluginSetting`: the page of the route "plugin_setting", registered as
// "PluginSetting". It shows the plugin in `pluginProvider`:
//
// - while the kind's user provider holds no account, the login view: the
//   plugin's picture and description, and the 264-wide panel "配置信息"
//   with the fields the plugin's settings map asks for (url, username,
//   password, token, in that order) and "登录";
// - once it holds one, the account view: the folder browser of a cloud
//   drive (or the picture of a media server) behind the account card, which
//   opens while the pointer hovers the small icon button at the corner.
//   A media server's card is open from the start and stays open; a cloud
//   drive's closes 100 ms after the pointer leaves it (Debouncer key
//   "PluginSetting"), unless the pointer comes back first.
//
// "登录" first checks that every field the plugin asks for is filled (and
// names the empty ones under the button, sending nothing), then awaits
// `plugin_service::loginAndWait` in a coroutine with the button disabled;
// why a login failed is said under the button until the next try (a toast
// when the page has gone meanwhile). The four texts outlive the page's
// rebuilds and are passed untrimmed. The password and the pasted code are
// never logged.
//
// The scan buttons of a cloud drive: "选定文件夹" starts `scanItems` and
// shows the progress box "扫描歌曲: <count>" until the count has rested:
// each count change passes a 1000 ms throttle that restarts a 2000 ms
// delay, both under keys of this page's own.
//
// UI thread only.

#include "database/enums.h"
#include "database/records.h"
#include "sources/plugin_item.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class QLineEdit;

namespace kit {
class Button;
class Text;
}  // namespace kit

class PluginSetting : public QWidget {
  Q_OBJECT
 public:
  explicit PluginSetting(QWidget* parent = nullptr);
  ~PluginSetting() override;

  // The login form's field of "url", "username", "password" or "token";
  // null when the view or the plugin has none.
  QLineEdit* field(const QString& key) const;
  kit::Button* loginButton() const { return loginButton_; }
  // What the form says under "登录": why the last login did not go through
  // ("登录失败：用户名或密码错误 (HTTP 401)", "请填写：服务器地址"), empty when
  // nothing is wrong.
  QString loginMessage() const { return loginMessage_; }
  bool isLoggingIn() const { return loggingIn_; }
  // The account card (null in the login view) and how far it is open.
  QWidget* card() const { return card_; }
  // The open card's width: at least kCardWidth, and as wide as its rows and
  // buttons need in the interface's language (English runs longer).
  int cardWidth() const { return cardWidth_; }
  QWidget* cardButton() const { return cardButton_; }
  double cardValue() const { return cardValue_; }
  // The card's opening and closing motion (tests hold it part way).
  QVariantAnimation& cardAnimation() { return cardAnimation_; }
  bool isScanning() const { return scanning_; }
  std::optional<PluginItem> plugin() const { return plugin_; }

  // The music path as the row shows it: a leading "//" becomes "/".
  static QString shownMusicPath(const QString& path);
  // A date as the rows show it: the first ten ISO characters.
  static QString shownDate(const QDateTime& time);

  static constexpr int kPanelWidth = 264;
  static constexpr int kCardWidth = 264;
  static constexpr int kCardHeight = 368;
  // The widest the card grows for values to stay whole; beyond, they are
  // cut with an ellipsis.
  static constexpr int kMaxCardWidth = 360;
  // Between the card's edge and what it holds, left and right, top and bottom.
  static constexpr int kCardInsetX = 12, kCardInsetY = 16;
  // A text button's own room around its text.
  static constexpr int kPathButtonPadding = 32;
  static constexpr int kCloseDelayMs = 100;
  static constexpr int kCountThrottleMs = 1000;
  static constexpr int kScanRestMs = 2000;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  QWidget* loginView(const PluginItem& item);
  QWidget* accountView(const PluginItem& item, const User& user);
  QWidget* loginForm(const PluginItem& item);
  QWidget* cardContent(const PluginItem& item, const User& user);
  QWidget* scanArea(const PluginItem& item);
  void place();
  QCoro::Task<> login();
  // The names of the form's fields left empty, in the form's order.
  QStringList missingFields() const;
  void sayLoginMessage(const QString& text);
  void openCard();
  void closeCard();
  // Runs the card's motion from its value now to `target` (0 or 1).
  void moveCardTo(double target);
  void setCardValue(double value);
  void startScan();
  void countChanged();
  void scanRested();
  bool isCloud() const;

  std::optional<PluginItem> plugin_;
  // The form's four texts: address, account, password, pasted code.
  QString address_, account_, password_, code_;
  QString loginMessage_;
  QPointer<kit::Text> loginMessageText_;
  bool loggingIn_ = false;
  bool scanning_ = false;
  int cardWidth_ = kCardWidth;

  QPointer<QWidget> view_;
  QPointer<kit::Button> loginButton_;
  QPointer<QWidget> panel_, hero_, description_, background_;
  QPointer<QWidget> card_, cardButton_, cardList_, scanArea_;
  QList<std::pair<QString, QPointer<QLineEdit>>> fields_;
  QVariantAnimation cardAnimation_;
  double cardValue_ = 0;
  std::shared_ptr<void> countWatch_;
};
