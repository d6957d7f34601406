/*
 * Tests the plugin setting page offscreen in its two states: the login form while the kind has no
 * account, and the account card over the folder browser once its user provider holds one. The
 * tests set the providers, build the page or let the shown one follow the change, and then work
 * its real controls. Cloud logins, logouts and scans end in the recording fake drive, while the
 * Subsonic login runs the real service against local servers. The card's closing and the end of a
 * scan are timed, so those tests create a ManualClock before the page and step it to the exact
 * millisecond.
 */
#include "ui/screens/plugin/plugin_setting.h"

#include "api/subsonic/subsonic_request.h"
#include "foundation/language.h"
#include "sources/media_server/subsonic_family_service.h"
#include "sources/source_service.h"
#include "ui/kit/control_kit/assets.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/paint.h"
#include "ui/kit/material/text.h"
#include "ui/screens/plugin/plugin_detail.h"
#include "ui/screens/plugin/plugin_switch.h"

#include "support/http_fixture.h"
#include "support/snapshot.h"
#include "support/manual_clock.h"
#include "ui/screens/plugin/plugin_fixture.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QTcpServer>

namespace {

using lumo::test::HttpFixture;
using lumo::test::ManualClock;
using lumo::test::PluginFixture;
using lumo::test::waitUntil;
using PluginSettingTest = PluginFixture;

// The values are chosen for how the rows change them: the music path "//music" shows as "/music",
// and the login time shows as its date alone. `expires` stays unset, which the card shows as
// "--.--".
User account(PluginType type) {
  User u;
  u.id = 7;
  u.type = int(type);
  u.serverUrl = QStringLiteral("http://music.example");
  u.username = QStringLiteral("alice");
  u.musicPath = QStringLiteral("//music");
  u.lastLogin = QDateTime(QDate(2024, 3, 9), QTime(21, 30), Qt::UTC);
  return u;
}

// Most rows hold their value in a text, but the music path is a button, so both are tried. The
// bracketed results tell a missing row from a row without a value in a failure message, where a
// null pointer would end the run.
QString rowValue(QWidget* page, const QString& row) {
  auto* r = page->findChild<QWidget*>(row);
  if (!r) return QStringLiteral("<no row>");
  if (auto* t = r->findChild<kit::Text*>(QStringLiteral("value"))) return t->text();
  if (auto* b = r->findChild<kit::Button*>(QStringLiteral("value"))) return *b->fields().text;
  return QStringLiteral("<no value>");
}

TEST_F(PluginSettingTest, EachKindAsksForItsOwnFieldsEmptyInOrder) {
  struct Case {
    PluginType type;
    QStringList keys;
    bool help;
  };
  const QStringList server{"url", "username", "password"};
  const Case cases[] = {{PluginType::alist, server, false},    {PluginType::webdav, server, false},
                        {PluginType::baidu, {"token"}, true},  {PluginType::aliyun, {"token"}, true},
                        {PluginType::pan123, {"username", "password"}, false},
                        {PluginType::quark, {"token"}, true},  {PluginType::jellyfin, server, false},
                        {PluginType::navidrome, server, false}, {PluginType::emby, server, false},
                        {PluginType::subsonic, server, false}};
  for (const Case& c : cases) {
    pluginProvider().set(official(c.type));
    // show() replaces the fixture's window, which destroys the page of the case before; no pointer
    // to it may be kept across cases.
    auto* page = show(new PluginSetting);
    QStringList shown;
    int lastY = -1;
    // Asks for all four keys in one fixed order and skips those the kind does not have, so `shown`
    // proves both which fields exist and which do not.
    for (const QString key : {"url", "username", "password", "token"}) {
      QLineEdit* f = page->field(key);
      if (!f) continue;
      shown << key;
      EXPECT_TRUE(f->text().isEmpty()) << key.toStdString();
      EXPECT_EQ(f->placeholderText(), QStringLiteral("请输入"));
      // The edit sits two widgets deep in its frame, and it is the frame that has the fixed
      // height.
      EXPECT_EQ(f->parentWidget()->parentWidget()->height(), 36);
      // Measured in page coordinates, as the fields have different parents. Growing values prove
      // that the order on screen is the order of the keys; -1 lets the first field stand at 0.
      const int y = f->mapTo(page, QPoint()).y();
      EXPECT_GT(y, lastY);
      lastY = y;
    }
    EXPECT_EQ(shown, c.keys) << toString(c.type).toStdString();
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("helpPicture")) != nullptr, c.help);
    auto* panel = page->findChild<QWidget*>(QStringLiteral("loginPanel"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->width(), PluginSetting::kPanelWidth);
    // QRect::right() is x + width - 1, so a panel flush with the page's right edge ends at width -
    // 1. The bottom edge is counted the same way.
    EXPECT_EQ(panel->geometry().right(), page->width() - 1);
    EXPECT_EQ(panel->geometry().bottom(), page->height() - 1);
  }
  const QString tokenLabels[] = {"授权码信息", "授权码信息", "Cookie信息"};
  int i = 0;
  // The kinds are listed in the order of the labels above, as `i` steps through both together.
  for (PluginType t : {PluginType::baidu, PluginType::aliyun, PluginType::quark})
    EXPECT_EQ(official(t).settingValue("token"), tokenLabels[i++]);
}

TEST_F(PluginSettingTest, TheHelpPictureOpensTheAuthorisationLinkOnlyWithTheApplicationsCredentials) {
  struct Case {
    PluginType type;
    QString id, secret;
    QString toast;   // empty: the link opens
    QString opens;
  };
  const Case cases[] = {
      {PluginType::baidu, "", "", QStringLiteral("未配置应用凭据：baiduClientId、baiduClientSecret"), ""},
      {PluginType::baidu, "app id", "", QStringLiteral("未配置应用凭据：baiduClientSecret"), ""},
      {PluginType::baidu, "app id", "s", "",
       "https://openapi.baidu.com/oauth/2.0/authorize?response_type=code&client_id=app%20id&redirect_uri=oob"
       "&scope=basic%2Cnetdisk"},
      {PluginType::aliyun, "", "s", QStringLiteral("未配置应用凭据：aliyunClientId"), ""},
      {PluginType::aliyun, "ali", "s", "",
       "https://www.alipan.com/o/oauth/authorize?client_id=ali&redirect_uri=oob&scope=user:base,file:all:read"
       "&response_type=code"},
      {PluginType::quark, "", "", "", "https://alist.nn.ci/zh/guide/drivers/quark.html#cookie"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toString(c.type).toStdString() + " " + c.id.toStdString());
    // Both recorders collect over the whole test, so they are emptied before each case or the
    // counts below would include earlier clicks.
    appToasts.clear();
    opener.opened.clear();
    // Both kinds get the case's values, whichever is shown. The quark case leaves all four empty
    // and still opens its link, so that kind needs no credentials.
    sBaiduClientId().set(c.id);
    sBaiduClientSecret().set(c.secret);
    sAliyunClientId().set(c.id);
    sAliyunClientSecret().set(c.secret);
    pluginProvider().set(official(c.type));
    auto* page = show(new PluginSetting);
    auto* help = page->findChild<QWidget*>(QStringLiteral("helpPicture"));
    ASSERT_TRUE(help);
    QTest::mouseClick(help, Qt::LeftButton, {}, help->rect().center());
    settle();
    if (c.toast.isEmpty()) {
      EXPECT_TRUE(appToasts.isEmpty());
      ASSERT_EQ(opener.opened.size(), 1);
      // Compared fully encoded, because the default form would turn "%20" back into a space and
      // hide whether "app id" was escaped.
      EXPECT_EQ(opener.opened[0].toString(QUrl::FullyEncoded), c.opens);
    } else {
      EXPECT_EQ(appToasts, QStringList{c.toast});
      EXPECT_TRUE(opener.opened.isEmpty());
    }
  }
}

TEST_F(PluginSettingTest, TheFourTextsGoUntrimmedToTheKindsLogin) {
  pluginProvider().set(official(PluginType::alist));
  auto* page = show(new PluginSetting);
  page->field("url")->setText(" http://nas:5244 ");
  page->field("username")->setText("bob ");
  page->field("password")->setText(" p w ");
  EXPECT_EQ(page->field("password")->echoMode(), QLineEdit::Password);
  page->loginButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !drive.logins.isEmpty(); }));
  // The whole map is compared, so a dropped or extra key fails as well as a trimmed space.
  const QMap<QString, QString> expected{{"url", " http://nas:5244 "}, {"username", "bob "}, {"password", " p w "}};
  EXPECT_EQ(drive.logins.first(), expected);

  pluginProvider().set(official(PluginType::quark));
  // The same page follows the new plugin. Its fields are looked up again afterwards, since those
  // of the form before are not the ones now shown.
  settle();
  page->field("token")->setText(" __pus=1; a=b ");
  page->loginButton()->click();
  ASSERT_TRUE(waitUntil([&] { return drive.logins.size() == 2; }));
  // This kind sends the text of its token field under "Cookie", the name its login reads, and not
  // under "token".
  EXPECT_EQ(drive.logins.last(), (QMap<QString, QString>{{"Cookie", " __pus=1; a=b "}}));
}

// Why a login failed stays under "登录" until the next try, in words the
// user reads: the cause, never the server's text, an address or a secret.
TEST_F(PluginSettingTest, ATransportFailureIsToldAtTheFormByItsCauseAndStoresNothing) {
  // Short, so that the two cases ending in a timeout finish quickly. The value outlives the page,
  // which is why the normal one is set again at the end.
  subsonic::setRequestTimeout(300);
  // Listening picks a free port and closing gives it up again, so the address points at a port
  // where a connection is refused. The number has to be read before the close.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QString closedUrl = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  HttpFixture plain;
  HttpFixture hanging;
  // Takes the request but never answers it, so nothing but the timeout can end this login.
  hanging.fallback([](const HttpFixture::Request&) {
    HttpFixture::Response r;
    r.hang = true;
    return r;
  });
  const struct {
    QString address;
    QString told;
  } cases[] = {
      {closedUrl, QStringLiteral("登录失败：服务器拒绝连接")},
      {QStringLiteral("not a url"), QStringLiteral("登录失败：地址无效")},
      {plain.url().replace("http://", "https://"), QStringLiteral("登录失败：连接超时")},  // TLS to a plain server: no answer
      {hanging.url(), QStringLiteral("登录失败：连接超时")},
  };
  // The real service in its slot, as start-up puts it there.
  const auto service = source_service::serviceOf(SourceType::subsonic).scoped(&subsonicService());
  pluginProvider().set(official(PluginType::subsonic));
  // One page serves all the cases, so a failed login must leave the form usable and the next
  // failure must replace the message.
  auto* page = show(new PluginSetting);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address.toStdString());
    page->field("url")->setText(c.address);
    page->field("username")->setText("alice");
    page->field("password")->setText("hunter2-secret");
    page->loginButton()->click();
    // Read straight after the click: the login already counts as running, and the disabled button
    // keeps a second one from starting beside it.
    EXPECT_TRUE(page->isLoggingIn());
    EXPECT_FALSE(page->loginButton()->isEnabled());
    // The limit is far above the 300 ms timeout, so a slow machine does not fail the test.
    ASSERT_TRUE(waitUntil([&] { return !page->isLoggingIn(); }, 20000));
    EXPECT_TRUE(page->loginButton()->isEnabled());
    EXPECT_EQ(page->loginMessage(), c.told);
    auto* said = page->findChild<kit::Text*>(QStringLiteral("loginMessage"));
    // The accessor alone would not prove that the user sees anything, so the widget's visibility
    // and text are checked too.
    ASSERT_TRUE(said);
    EXPECT_TRUE(said->isVisible());
    EXPECT_EQ(said->text(), c.told);
    EXPECT_TRUE(toasts.isEmpty()) << "told twice";
    // Neither the live account nor the stored one may exist after a failure, or the page would
    // leave the form now or at the next start.
    EXPECT_FALSE(subsonicUserProvider().read().has_value());
    EXPECT_TRUE(sSubsonicUser().get().isEmpty());
    EXPECT_TRUE(page->field("url")) << "still the login form";
  }
  subsonic::setRequestTimeout(15000);
}

TEST_F(PluginSettingTest, AnEmptyFieldIsNamedAndNothingIsSent) {
  pluginProvider().set(official(PluginType::alist));
  auto* page = show(new PluginSetting);
  // The expected names come from the catalogue through the same function that turns a label into
  // its displayed form, so the test holds when a label is reworded.
  const QString url = plugin_item::shown(official(PluginType::alist).settingValue("url"));
  const QString password = plugin_item::shown(official(PluginType::alist).settingValue("password"));
  page->field("username")->setText("bob");
  // Blanks alone count as empty, although a field with other text is sent with its spaces kept.
  page->field("password")->setText("   ");
  page->loginButton()->click();
  settle();
  EXPECT_TRUE(drive.logins.isEmpty());
  EXPECT_FALSE(page->isLoggingIn());
  // Both missing fields are named in one message, in the order of the form; the filled user name
  // is not among them.
  EXPECT_EQ(page->loginMessage(), QStringLiteral("请填写：%1、%2").arg(url, password));

  page->field("url")->setText("http://nas:5244");
  page->field("password")->setText("pw");
  page->loginButton()->click();
  ASSERT_TRUE(waitUntil([&] { return drive.logins.size() == 1; }));
  ASSERT_TRUE(waitUntil([&] { return !page->isLoggingIn(); }));
  EXPECT_EQ(page->loginMessage(), QString()) << "the message goes with the next try";
}

TEST_F(PluginSettingTest, ARefusedLoginSaysWhyOnceInEitherLanguage) {
  // The detail text stands for what a server might say. The form picks its words from the cause,
  // so "code 400" must not turn up in them.
  drive.loginFailure = failure::Error(failure::Cause::wrongCredentials, QStringLiteral("Failed to log in: code 400"));
  const struct {
    QString language, told;
  } cases[] = {{language::kChinese, QStringLiteral("登录失败：用户名或密码错误")},
               {language::kEnglish, QStringLiteral("Sign-in failed: wrong user name or password")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language.toStdString());
    // Installed before the page is built, so that its texts are made in this language.
    ASSERT_TRUE(language::install(c.language));
    pluginProvider().set(official(PluginType::alist));
    auto* page = show(new PluginSetting);
    page->field("url")->setText("http://nas:5244");
    page->field("username")->setText("bob");
    page->field("password")->setText("wrong");
    page->loginButton()->click();
    // An idle page is not logging in either, so the message is waited for as well; otherwise the
    // check could pass before the login had ended.
    ASSERT_TRUE(waitUntil([&] { return !page->isLoggingIn() && !page->loginMessage().isEmpty(); }));
    EXPECT_EQ(page->loginMessage(), c.told);
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_FALSE(alistUserProvider().read());
    // A message that wraps makes the panel taller; nothing above it is squeezed.
    settle();
    auto* said = page->findChild<kit::Text*>(QStringLiteral("loginMessage"));
    ASSERT_TRUE(said);
    // heightForWidth is what the wrapped text needs at its present width; anything less would cut
    // off a line.
    EXPECT_GE(said->height(), said->heightForWidth(said->width()));
    auto* panel = page->findChild<QWidget*>(QStringLiteral("loginPanel"));
    ASSERT_TRUE(panel);
    // The same test for the whole panel: it has to grow with the message instead of taking the
    // height from its fields.
    EXPECT_GE(panel->height(), panel->heightForWidth(panel->width())) << "the form is squeezed";
  }
  // The other tests expect Chinese texts, so the language is put back.
  language::install(language::kChinese);
}

TEST_F(PluginSettingTest, TheAccountRowsShowTheStoredValues) {
  User u = account(PluginType::subsonic);
  // An empty address must show as "无" and not as a blank row.
  u.serverUrl.clear();
  subsonicUserProvider().set(u);
  pluginProvider().set(official(PluginType::subsonic));
  auto* page = show(new PluginSetting);
  ASSERT_TRUE(page->card());
  // A media server's card is open from the start, with no pointer event needed.
  EXPECT_EQ(page->cardValue(), 1.0);
  EXPECT_EQ(page->card()->size(), QSize(PluginSetting::kCardWidth, PluginSetting::kCardHeight));
  EXPECT_EQ(rowValue(page, "uidRow"), "7");
  EXPECT_EQ(rowValue(page, "nameRow"), "Subsonic");
  EXPECT_EQ(rowValue(page, "urlRow"), "无");
  EXPECT_EQ(rowValue(page, "usernameRow"), "alice");
  EXPECT_EQ(rowValue(page, "musicPathRow"), "/music");
  EXPECT_EQ(rowValue(page, "loginRow"), "2024-03-09");
  // No expiry is set on the account yet, which gives the dashes.
  EXPECT_EQ(rowValue(page, "expiresRow"), "--.--");
  EXPECT_TRUE(page->findChild<PluginSwitch*>());
  EXPECT_FALSE(page->findChild<QWidget*>("scanArea")) << "a media server has no scan buttons";

  u.expires = QDateTime(QDate(2025, 1, 2), QTime(3, 4), Qt::UTC);
  // The provider is set while the page is shown, so the new date proves that the rows follow the
  // account without a new page.
  subsonicUserProvider().set(u);
  settle();
  EXPECT_EQ(rowValue(page, "expiresRow"), "2025-01-02");
}

// The card is laid out from what it holds in the interface's language: the
// English scan buttons are wider than the Chinese card, so the card widens
// and they stand side by side inside it, with every value whole.
TEST_F(PluginSettingTest, TheAccountCardHoldsItsRowsAndButtonsWholeInBothLanguages) {
  // Both languages run through the same account, so differences in width come from the labels and
  // not from the values.
  for (const QString& choice : {language::kChinese, language::kEnglish}) {
    SCOPED_TRACE(choice.toStdString());
    ASSERT_TRUE(language::install(choice));
    User u = account(PluginType::webdav);
    u.serverUrl = QStringLiteral("http://192.168.1.2:8080/dav");
    u.username = QStringLiteral("davuser");
    u.expires = QDateTime(QDate(2026, 12, 14), QTime(8, 0), Qt::UTC);
    webdavUserProvider().set(u);
    pluginProvider().set(official(PluginType::webdav));
    auto* page = show(new PluginSetting);
    // A made Enter event stands in for the pointer, which does not move offscreen. With the
    // fixture's animation speed of 0 the card is fully open as soon as the event is handled.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(page->cardButton(), &enter);
    settle();
    ASSERT_EQ(page->cardValue(), 1.0);
    // At least the fixed width, not equal to it, as longer labels may widen the card.
    EXPECT_GE(page->card()->width(), PluginSetting::kCardWidth);
    auto* area = page->card()->findChild<QScrollArea*>(QStringLiteral("cardList"));
    ASSERT_NE(area, nullptr);
    QWidget* viewport = area->viewport();
    EXPECT_LE(area->widget()->width(), viewport->width()) << "the card's rows run past its edge";
    // Compares in viewport coordinates, the part of the scroll area that is visible, so a widget
    // that lies partly past an edge counts as outside.
    const auto inside = [viewport](QWidget* w) {
      const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
      return viewport->rect().contains(r);
    };
    // The music path row is left out because its value is a button, while the lookup below expects
    // a text.
    for (const char* row : {"uidRow", "nameRow", "urlRow", "usernameRow", "loginRow", "expiresRow"}) {
      auto* value = page->findChild<QWidget*>(row)->findChild<kit::Text*>(QStringLiteral("value"));
      EXPECT_TRUE(inside(value)) << row;
      // A text narrower than its size hint is cut, even when it lies inside the viewport.
      EXPECT_GE(value->width(), value->sizeHint().width()) << row << ": " << value->text().toStdString() << " is cut";
    }
    auto* tracklists = page->findChild<kit::Button*>(QStringLiteral("scanTracklists"));
    auto* folder = page->findChild<kit::Button*>(QStringLiteral("scanFolder"));
    ASSERT_TRUE(tracklists && folder);
    EXPECT_TRUE(inside(tracklists));
    EXPECT_TRUE(inside(folder));
    EXPECT_GE(tracklists->width(), tracklists->sizeHint().width());
    EXPECT_GE(folder->width(), folder->sizeHint().width());
    lumo::test::snapshot(page, QStringLiteral("account_card_") + (choice == language::kEnglish ? "en" : "zh"));
    // Destroys the page before the next language is installed, so the second round starts with a
    // card laid out from nothing.
    top.reset();
  }
  language::install(language::kChinese);
}

TEST_F(PluginSettingTest, TheMusicPathOpensItsFolderInTheBrowser) {
  // The folder the browser will ask for; without it the fake drive would fail the browse.
  drive.folders.insert("/music", {});
  alistUserProvider().set(account(PluginType::alist));
  pluginProvider().set(official(PluginType::alist));
  auto* page = show(new PluginSetting);
  page->cardButton()->setProperty("x", 0);
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(page->cardButton(), &enter);
  settle();
  ASSERT_EQ(page->cardValue(), 1.0);
  auto* value = page->findChild<QWidget*>("musicPathRow")->findChild<kit::Button*>("value");
  value->click();
  settle();
  // The stored "//music" arrives as "/music" in both places: the folder chosen for this kind and
  // the path the browser shows.
  EXPECT_EQ(alistChooseProvider().read(), "/music");
  EXPECT_EQ(pluginPathProvider().read(), "/music");
}

TEST_F(PluginSettingTest, ACloudCardClosesAfterALeaveUnlessThePointerComesBack) {
  // Created before the page, so that the delay before closing runs on this clock and not on real
  // time.
  ManualClock clock(ManualClock::withDebouncer);
  webdavUserProvider().set(account(PluginType::webdav));
  pluginProvider().set(official(PluginType::webdav));
  auto* page = show(new PluginSetting);
  EXPECT_EQ(page->cardValue(), 0.0) << "closed at first, over the browser";
  EXPECT_TRUE(page->findChild<PluginDetail*>());
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(page->cardButton(), &enter);
  ASSERT_EQ(page->cardValue(), 1.0);
  // These events go straight to the card, so the timing is tested without a real pointer.
  QEvent leave(QEvent::Leave), cardEnter(QEvent::Enter);

  // Out and back within 100 ms: it stays.
  QCoreApplication::sendEvent(page->card(), &leave);
  clock.advance(60);
  // Back after 60 ms, with 40 ms of the delay left. The 200 ms that follow run well past the
  // moment the first leave would have closed the card.
  QCoreApplication::sendEvent(page->card(), &cardEnter);
  clock.advance(200);
  EXPECT_EQ(page->cardValue(), 1.0);

  // Out for good: closed 100 ms later, not before.
  QCoreApplication::sendEvent(page->card(), &leave);
  // One millisecond short of the delay, then exactly on it, so a change of the delay in either
  // direction fails.
  clock.advance(99);
  EXPECT_EQ(page->cardValue(), 1.0);
  clock.advance(1);
  EXPECT_EQ(page->cardValue(), 0.0);
}

TEST_F(PluginSettingTest, AMediaServerCardNeverCloses) {
  ManualClock clock(ManualClock::withDebouncer);
  navidromeUserProvider().set(account(PluginType::navidrome));
  pluginProvider().set(official(PluginType::navidrome));
  auto* page = show(new PluginSetting);
  EXPECT_EQ(page->cardValue(), 1.0);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(page->card(), &leave);
  // Ten times the delay after which a cloud card closes, so a close that was only late would show
  // too.
  clock.advance(1000);
  EXPECT_EQ(page->cardValue(), 1.0);
  // The scan buttons belong to the cloud kinds.
  EXPECT_FALSE(page->findChild<QWidget*>("scanFolder"));
}

TEST_F(PluginSettingTest, ChoosingAFolderScansOnceAndTheBoxGoesAfterTheCountRests) {
  ManualClock clock(ManualClock::withDebouncer);
  // The browser under the card lists the root when the page opens, so the root has to exist in the
  // drive's table.
  drive.folders.insert("", {});
  pan123UserProvider().set(account(PluginType::pan123));
  pluginProvider().set(official(PluginType::pan123));
  auto* page = show(new PluginSetting);
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  // The card has to be open before its buttons are used, as it starts closed for a cloud kind.
  QCoreApplication::sendEvent(page->cardButton(), &enter);
  auto* folder = page->findChild<kit::Button*>("scanFolder");
  ASSERT_TRUE(folder);
  folder->click();
  ASSERT_TRUE(waitUntil([&] { return !drive.scans.isEmpty(); }));
  // Nothing was chosen in the browser, so the scan gets the root, written as "/".
  EXPECT_EQ(drive.scans, QStringList{"/"});
  EXPECT_TRUE(page->isScanning());
  EXPECT_FALSE(page->findChild<QWidget*>("scanFolder")) << "no second press: the box replaced the buttons";
  ASSERT_TRUE(page->findChild<QWidget*>("scanProgress"));

  // Counts for 1.5 s, one every 100 ms.
  for (int i = 0; i < 15; ++i) {
    // A count comes before each step, the last one at 1400 ms, and the loop ends at 1500 ms. The
    // two checks below therefore fall 1099 ms and 2100 ms after the last count. Fifteen steps
    // together take longer than a single pause between counts, so the box must be measuring from
    // the latest one.
    scanItemProvider().notifier().increment();
    clock.advance(100);
  }
  EXPECT_EQ(page->findChild<kit::Text*>("scanCount")->text(), "15");
  clock.advance(999 - 0);  // under 1 s after the last count
  EXPECT_TRUE(page->isScanning());
  clock.advance(1001);     // 2 s after it: gone
  EXPECT_FALSE(page->isScanning());
  // The buttons are back, so another scan can be started once the box has gone.
  EXPECT_TRUE(page->findChild<QWidget*>("scanFolder"));
  // Neither the counting nor the end of the box has started a second scan.
  EXPECT_EQ(drive.scans.size(), 1);
}

TEST_F(PluginSettingTest, AScanThatFindsNothingEndsTwoSecondsAfterTheBoxOpens) {
  ManualClock clock(ManualClock::withDebouncer);
  drive.folders.insert("", {});
  quarkUserProvider().set(account(PluginType::quark));
  pluginProvider().set(official(PluginType::quark));
  auto* page = show(new PluginSetting);
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(page->cardButton(), &enter);
  page->findChild<kit::Button*>("scanFolder")->click();
  // The wait lets the click reach the drive but does not move the manual clock, so the 2000 ms
  // below are counted from the opening of the box.
  ASSERT_TRUE(waitUntil([&] { return !drive.scans.isEmpty(); }));
  // No count ever comes, so the box must start its own delay when it opens; a delay started by the
  // first count would leave it there for good.
  clock.advance(1999);
  EXPECT_TRUE(page->isScanning());
  clock.advance(1);
  EXPECT_FALSE(page->isScanning());
}

TEST_F(PluginSettingTest, ThePageCoversThePageItWasOpenedFrom) {
  // Over a red page, as the route lays it over the settings or home page.
  struct Case {
    const char* name;
    std::optional<PluginType> account;
    std::optional<PluginType> plugin;
  };
  const Case cases[] = {{"no plugin", std::nullopt, std::nullopt},
                        {"a login view", std::nullopt, PluginType::subsonic},
                        {"a media server's account", PluginType::navidrome, PluginType::navidrome}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the page is built, so the page opens on the card and not on the form.
    if (c.account) userProvider(*c.account).set(account(*c.account));
    pluginProvider().set(c.plugin ? std::optional(official(*c.plugin)) : std::nullopt);
    auto* page = show(new PluginSetting);
    // The window behind the page is made red, so a pixel the page leaves unpainted comes out red
    // in the picture. The window is grabbed and not the page, since the grab must include what
    // shines through.
    QPalette red = top->palette();
    red.setColor(QPalette::Window, Qt::red);
    top->setPalette(red);
    top->setAutoFillBackground(true);
    const QImage shot = top->grab().toImage();
    // The open parts: the left end of the bottom edge and the top right corner.
    for (const QPoint at : {QPoint(8, page->height() - 8), QPoint(page->width() - 8, 8)})
      EXPECT_EQ(shot.pixelColor(at), Theme::scheme().surface) << at.x() << "," << at.y();
  }
}

TEST_F(PluginSettingTest, TheIconButtonShowsThePluginsPictureInItsOwnColours) {
  // The artwork has a coloured ground and a white mark: a tint of the
  // button's foreground would leave one colour.
  for (PluginType type : {PluginType::navidrome, PluginType::webdav}) {
    SCOPED_TRACE(toString(type).toStdString());
    userProvider(type).set(account(type));
    pluginProvider().set(official(type));
    auto* page = show(new PluginSetting);
    // The middle of the picture, inside its round edge.
    QWidget* button = page->cardButton();
    // A square of 20 by 20 around the centre keeps the round edge and the button's own ground out
    // of the sample, as those would add colours that are not the picture's.
    const QImage shot = button->grab(QRect(button->rect().center() - QPoint(10, 10), QSize(20, 20))).toImage();
    QSet<QRgb> colours;
    // Started at the opposite ends of the range 0 to 255, so the first pixel sets both.
    int lightest = 0, darkest = 255;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        colours.insert(c.rgb());
        lightest = std::max(lightest, c.lightness());
        darkest = std::min(darkest, c.lightness());
      }
    // A tint in a single colour would give a spread near 0, while a white mark at 255 on a ground
    // of lightness 120 gives 135.
    EXPECT_GT(lightest - darkest, 60) << colours.size() << " colours";
  }
}

// The card button shows a plugin's picture at 36 px: each of the ten tells
// its plugin apart from the other nine there, by its colour and its mark,
// with no small print to read.
TEST_F(PluginSettingTest, EachPluginsPictureTellsItApartAt36Pixels) {
  const QSize side(36, 36);
  QList<QImage> pictures;
  for (const PluginItem& item : officialItems()) {
    // One pixel format for all ten, whatever the artwork was stored in.
    const QImage picture = assets::load(item.icon, side).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(picture.isNull()) << item.icon.toStdString();
    pictures << picture;
  }
  // Inside the round the button clips it to.
  const auto inRound = [&side](int x, int y) {
    // Measures from the middle of the pixel to the centre of the picture, within a radius of 16.
    // In the middle row x = 2 is 15.5 away and counts, while x = 1 is 16.5 away and does not.
    const double dx = x + 0.5 - side.width() / 2.0, dy = y + 0.5 - side.height() / 2.0;
    return dx * dx + dy * dy < 16 * 16;
  };
  // The mean difference per colour channel over the round: 0 for equal pictures and 255 for black
  // against white. Corners are skipped, as the button never shows them and equal corners would
  // pull the mean down.
  const auto difference = [&](const QImage& a, const QImage& b) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < side.height(); ++y)
      for (int x = 0; x < side.width(); ++x) {
        if (!inRound(x, y)) continue;
        const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
        sum += (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue())) / 3.0;
        ++n;
      }
    return sum / n;
  };
  for (int i = 0; i < pictures.size(); ++i) {
    // A mark that stands out from the ground: a sixteenth of the round or
    // more, at a contrast over 2.5 with the ground.
    const QColor ground = pictures[i].pixelColor(5, side.height() / 2);
    // The ground is sampled near the left edge at half height, inside the round, where the mark is
    // not expected to reach.
    int mark = 0, all = 0;
    for (int y = 0; y < side.height(); ++y)
      for (int x = 0; x < side.width(); ++x) {
        if (!inRound(x, y)) continue;
        ++all;
        mark += kit::contrastRatio(pictures[i].pixelColor(x, y), ground) > 2.5 ? 1 : 0;
      }
    // Multiplied instead of divided, to stay in whole numbers. The round has about 800 pixels, so
    // the mark needs somewhat more than 50.
    EXPECT_GT(mark * 16, all) << officialItems().at(i).name.toStdString() << ": no mark to see";
    // Compares with the earlier pictures only, which covers each pair once: 45 pairs for ten
    // pictures.
    for (int j = 0; j < i; ++j)
      EXPECT_GT(difference(pictures[i], pictures[j]), 40)
          << officialItems().at(i).name.toStdString() << " and " << officialItems().at(j).name.toStdString()
          << " look alike";
  }
}

TEST_F(PluginSettingTest, LogoutReturnsToTheForm) {
  alistUserProvider().set(account(PluginType::alist));
  pluginProvider().set(official(PluginType::alist));
  auto* page = show(new PluginSetting);
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(page->cardButton(), &enter);
  page->findChild<kit::Button*>("logoutButton")->click();
  // The logout is a coroutine, so the test waits until the drive has counted it.
  ASSERT_TRUE(waitUntil([&] { return drive.logouts == 1; }));
  // The fake drive only counts here, as no onLogout is set. It is the cleared account, not the
  // button, that brings the form back, so the page must be listening to the provider.
  alistUserProvider().set(std::nullopt);  // what the drive's logout does
  settle();
  EXPECT_TRUE(page->field("url"));
  EXPECT_FALSE(page->card());
}

}  // namespace
