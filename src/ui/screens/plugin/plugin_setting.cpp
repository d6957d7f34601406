#include "ui/screens/plugin/plugin_setting.h"

#include "foundation/log.h"
#include "foundation/timer.h"
#include "foundation/toast.h"
#include "platform/url_opener.h"
#include "sources/oauth_app.h"
#include "sources/plugin_path.h"
#include "sources/plugin_service.h"
#include "sources/source_toast.h"
#include "ui/kit/control_kit/animation.h"
#include "ui/kit/control_kit/assets.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/image.h"
#include "ui/kit/material/text.h"
#include "ui/kit/retire.h"
#include "ui/kit/text_styles.h"
#include "ui/kit/theme.h"
#include "ui/screens/plugin/plugin_detail.h"
#include "ui/screens/plugin/plugin_switch.h"
#include "ui/screens/setting/setting_components.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"
#include "ui/shared/widgets/size_ex.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The Debouncer and IntervalTimer keys of this page. The card's close has
// the key "PluginSetting"; the end of the progress box has keys of its own
// (the unkeyed slot is shared with other screens' hovers).
const QString kCardKey = QStringLiteral("PluginSetting");
const QString kScanKey = QStringLiteral("PluginSettingScan");

// The form's fields: the settings key, the field's icon.
struct FieldKind {
  QString key;
  QString icon;
};
const FieldKind kFields[] = {{QStringLiteral("url"), QStringLiteral("link")},
                             {QStringLiteral("username"), QStringLiteral("account_box_outlined")},
                             {QStringLiteral("password"), QStringLiteral("lock")},
                             {QStringLiteral("token"), QStringLiteral("token")}};

QColor grey() { return QColor(158, 158, 158); }

// The rounded box of the card: the plugin's colour at 18 % (none without a
// colour), clipping what it holds to its corners.
class AccountCard : public QWidget {
 public:
  explicit AccountCard(std::optional<quint32> color) : color_(color) {
    setObjectName(QStringLiteral("accountCard"));
    setAttribute(Qt::WA_Hover);
  }
  std::optional<QColor> tint() const {
    if (!color_) return std::nullopt;
    QColor c = QColor::fromRgba(*color_);
    c.setAlphaF(0.18);
    return c;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = luRadius();
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), r, r);
    if (const auto fill = tint()) p.fillPath(path, *fill);
  }
  void resizeEvent(QResizeEvent*) override {
    // What the card holds is cut to its corners too.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), luRadius(), luRadius());
    setMask(QRegion(path.toFillPolygon().toPolygon()));
  }

 private:
  std::optional<quint32> color_;
};

// The plugin's picture, large, on the surface container.
QWidget* heroPicture(const PluginItem& item) {
  kit::AvatarOptions o;
  o.fit = BoxFit::contain;
  o.radius = luRadius();
  o.useEffect = false;
  o.backgroundColor = Theme::scheme().surfaceContainer.isValid() ? Theme::scheme().surfaceContainer
                                                                   : Theme::scheme().surface;
  auto* picture = kit::Image::avatar(item.icon, o);
  picture->setObjectName(QStringLiteral("pluginHero"));
  return picture;
}

// The plugin's picture, round, for the icon button. Not a kit::Image: a
// button tints the images it holds with its foreground (for glyphs), which
// flattens artwork to one colour.
QWidget* roundPicture(const QString& icon, int side) {
  auto* label = new QLabel;
  label->setObjectName(QStringLiteral("cardPicture"));
  label->setFixedSize(side, side);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  const qreal dpr = label->devicePixelRatioF();
  const QSize pixels = QSize(side, side) * dpr;
  QPixmap round(pixels);
  round.fill(Qt::transparent);
  {
    QPainter p(&round);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(QPointF(0, 0), QSizeF(pixels)));
    p.setClipPath(circle);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), assets::load(icon, pixels));
  }
  round.setDevicePixelRatio(dpr);
  label->setPixmap(round);
  return label;
}

QWidget* descriptionText(const PluginItem& item) {
  TextFields f;
  f.text = plugin_item::shown(item.description);
  f.style = Typography::displaySmall().withColor(Theme::scheme().onSurface);
  auto* text = new kit::Text(std::move(f));
  text->setObjectName(QStringLiteral("pluginDescription"));
  return text;
}

// One field block of the form: its label, then the outlined field.
QWidget* fieldBlock(const QString& label, const QString& icon, bool secret, QLineEdit** edit) {
  auto* block = new QWidget;
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 24, 0, 0);
  column->setSpacing(4);
  column->addWidget(new kit::Text(label, Typography::titleMedium()));

  auto* box = new setting::ThemedBox({}, 8);
  box->setBorder([](const material_color::ColorScheme& s) { return s.primary; }, 1);
  box->setFixedHeight(36);
  auto* inner = new QWidget;
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(4);
  auto* mark = new QLabel;
  mark->setPixmap(QPixmap::fromImage(icons::render(icon, 16, grey(), mark->devicePixelRatioF())));
  mark->setFixedSize(16, 16);
  row->addWidget(mark);
  auto* field = new QLineEdit;
  field->setFrame(false);
  field->setAlignment(Qt::AlignCenter);
  field->setPlaceholderText(QCoreApplication::translate("Plugins", "请输入"));
  field->setAttribute(Qt::WA_MacShowFocusRect, false);
  QFont font = field->font();
  font.setPixelSize(12);
  field->setFont(font);
  QPalette pal = field->palette();
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Text, Theme::scheme().onSurface);
  pal.setColor(QPalette::PlaceholderText, grey());
  field->setPalette(pal);
  if (secret) {
    // One "-" per character, as the program always showed passwords.
    field->setEchoMode(QLineEdit::Password);
    field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 45; background: transparent; }"));
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
  }
  row->addWidget(field, 1);
  box->setChild(inner);
  column->addWidget(box);
  *edit = field;
  return block;
}

// An information row: the label, then the value at the end (two lines at
// most, "无" when empty).
QWidget* infoRow(const QString& label, const QString& value, const QString& name) {
  auto* row = new QWidget;
  row->setObjectName(name);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(new kit::Text(label, Typography::regular().withSize(12)));
  auto* spacer = new QWidget;
  spacer->setFixedHeight(30);
  layout->addWidget(spacer);
  layout->addWidget(SizeEx::hSpace(24));
  TextFields f;
  f.text = value.isEmpty() ? QCoreApplication::translate("Plugins", "无") : value;
  f.style = Typography::regular().withSize(12);
  f.textAlign = Qt::AlignRight;
  f.overflow = TextOverflow::ellipsis;
  f.maxLines = 2;
  auto* text = new kit::Text(std::move(f));
  text->setObjectName(QStringLiteral("value"));
  layout->addWidget(text, 1);
  return row;
}

}  // namespace

QString PluginSetting::shownMusicPath(const QString& path) {
  return path.startsWith(QLatin1String("//")) ? path.mid(1) : path;
}

QString PluginSetting::shownDate(const QDateTime& time) { return time.toString(Qt::ISODate).left(10); }

PluginSetting::PluginSetting(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PluginSetting"));
  connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
  cardAnimation_.setStartValue(0.0);
  cardAnimation_.setEndValue(1.0);
  connect(&cardAnimation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { setCardValue(v.toDouble()); });
  pluginProvider().watch(this, [this](const std::optional<PluginItem>&) { rebuild(); });
  for (int i = 0; i < 10; ++i) {
    const auto type = PluginType(i);
    userProvider(type).watch(this, [this, type](const std::optional<User>&) {
      if (plugin_ && plugin_->type == type) rebuild();
    });
  }
  rebuild();
}

PluginSetting::~PluginSetting() { Debouncer::cancel(kCardKey); }

bool PluginSetting::isCloud() const { return plugin_ && plugin_->route.has_value(); }

QLineEdit* PluginSetting::field(const QString& key) const {
  for (const auto& [k, edit] : fields_)
    if (k == key) return edit;
  return nullptr;
}

void PluginSetting::rebuild() {
  const std::optional<PluginItem> item = pluginProvider().read();
  const std::optional<User> user =
      item && item->type ? userProvider(*item->type).read() : std::optional<User>{};
  const bool samePlugin = plugin_ == item;
  const bool wasAccount = card_ != nullptr;
  if (samePlugin && wasAccount && user && cardList_) {
    // The same account changed (a scan's folder): only the card's rows follow.
    const bool open = cardValue_ >= 1;
    kit::retire(cardList_);
    cardList_ = cardContent(*item, *user);
    cardList_->setParent(card_);
    cardList_->setGeometry(card_->rect().marginsRemoved(QMargins(12, 16, 12, 16)));
    cardList_->setVisible(open);
    return;
  }
  plugin_ = item;
  Debouncer::cancel(kCardKey);
  cardAnimation_.stop();
  cardValue_ = 0;
  fields_.clear();
  kit::retire(view_);
  if (!item) return;  // every way here sets the plugin first
  view_ = user ? accountView(*item, *user) : loginView(*item);
  view_->setParent(this);
  view_->setGeometry(rect());
  view_->show();
  place();
  if (user && !isCloud()) openCard();  // a media server's card is open from the start
}

QWidget* PluginSetting::loginView(const PluginItem& item) {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("loginView"));
  hero_ = heroPicture(item);
  hero_->setParent(view);
  description_ = descriptionText(item);
  description_->setParent(view);
  auto* panel = new setting::ThemedBox(&setting::secondaryContainer, luRadius());
  panel->setObjectName(QStringLiteral("loginPanel"));
  panel->setChild(loginForm(item), QMargins(12, 16, 12, 16));
  panel->setFixedWidth(kPanelWidth);
  panel->setParent(view);
  panel_ = panel;
  card_ = nullptr;
  cardButton_ = nullptr;
  cardList_ = nullptr;
  background_ = nullptr;
  return view;
}

QWidget* PluginSetting::loginForm(const PluginItem& item) {
  auto* form = new QWidget;
  form->setObjectName(QStringLiteral("loginForm"));
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  TextFields title;
  title.text = QCoreApplication::translate("Plugins", "配置信息");
  title.style = Typography::titleLarge();
  title.textAlign = Qt::AlignHCenter;
  column->addWidget(new kit::Text(std::move(title)));
  QString* texts[] = {&address_, &account_, &password_, &code_};
  for (int i = 0; i < 4; ++i) {
    const FieldKind& kind = kFields[i];
    if (!item.hasSetting(kind.key)) continue;
    QLineEdit* edit = nullptr;
    column->addWidget(fieldBlock(plugin_item::shown(item.settingValue(kind.key)), kind.icon,
                                 kind.key == QLatin1String("password"), &edit));
    edit->setObjectName(kind.key + QStringLiteral("Field"));
    QString* text = texts[i];
    edit->setText(*text);
    connect(edit, &QLineEdit::textChanged, this, [text](const QString& t) { *text = t; });
    fields_.append({kind.key, edit});
  }
  if (item.hasSetting(QStringLiteral("code"))) {
    column->addWidget(SizeEx::vSpace(8));
    kit::AvatarOptions o;
    o.fit = BoxFit::cover;
    o.radius = luRadius() / 2;
    o.useEffect = false;
    o.size = kPanelWidth - 24;
    const QString launch = item.settingValue(QStringLiteral("launch"));
    const std::optional<PluginType> type = item.type;
    o.onTap = [launch, type] {
      // The OAuth pages need the application's credentials, read now so a
      // changed setting counts; without them there is no page to open.
      if (type == PluginType::baidu || type == PluginType::aliyun) {
        const OAuthApp app = oauthApp(*type);
        const std::optional<QString> link = authorizeLink(*type);
        if (!app.missing.isEmpty() || !link) {
          Toast::showFailure(unconfiguredText(app.missing));
          return;
        }
        platform::openLink(*link);
        return;
      }
      platform::openLink(launch);
    };
    auto* help = kit::Image::avatar(item.settingValue(QStringLiteral("code")), o);
    help->setObjectName(QStringLiteral("helpPicture"));
    column->addWidget(help, 0, Qt::AlignHCenter);
  }
  auto* area = new QWidget;
  area->setFixedHeight(80);
  auto* centre = new QHBoxLayout(area);
  centre->setContentsMargins(0, 0, 0, 0);
  auto* button = kit::Button::filled(QCoreApplication::translate("Plugins", "登录"), [this] { login(); });
  button->setObjectName(QStringLiteral("loginButton"));
  button->setFixedWidth(std::max(120, button->sizeHint().width()));  // never narrower than its text
  centre->addWidget(button, 0, Qt::AlignCenter);
  loginButton_ = button;
  column->addWidget(area);
  // Why the last login did not go through: it stays until the next one.
  TextFields said;
  said.text = loginMessage_;
  said.style = Typography::regular().withSize(12).withColor(Theme::scheme().error);
  said.textAlign = Qt::AlignHCenter;
  auto* message = new kit::Text(std::move(said));
  message->setObjectName(QStringLiteral("loginMessage"));
  message->setVisible(!loginMessage_.isEmpty());
  column->addWidget(message);
  loginMessageText_ = message;
  return form;
}

QStringList PluginSetting::missingFields() const {
  QStringList missing;
  if (!plugin_) return missing;
  const QString* texts[] = {&address_, &account_, &password_, &code_};
  for (int i = 0; i < 4; ++i) {
    const QString& key = kFields[i].key;
    if (plugin_->hasSetting(key) && texts[i]->trimmed().isEmpty())
      missing << plugin_item::shown(plugin_->settingValue(key));
  }
  return missing;
}

void PluginSetting::sayLoginMessage(const QString& text) {
  loginMessage_ = text;
  if (!loginMessageText_) return;
  loginMessageText_->setText(text);
  loginMessageText_->setVisible(!text.isEmpty());
  if (panel_) place();
}

QCoro::Task<> PluginSetting::login() {
  if (loggingIn_ || !plugin_ || !plugin_->type) co_return;
  const PluginType type = *plugin_->type;
  // Nothing is sent while a field the plugin asks for is empty.
  if (const QStringList missing = missingFields(); !missing.isEmpty()) {
    sayLoginMessage(QCoreApplication::translate("Plugins", "请填写：%1")
                        .arg(missing.join(QCoreApplication::translate("Plugins", "、"))));
    co_return;
  }
  QPointer<PluginSetting> self(this);
  loggingIn_ = true;
  sayLoginMessage(QString());
  if (loginButton_) loginButton_->setEnabled(false);
  // The texts as they stand: a space typed is part of a password.
  QCoro::Task<> work = plugin_service::loginAndWait(type, address_, account_, password_, code_);
  QString refused;
  try {
    co_await std::move(work);
  } catch (const std::exception& e) {
    // The form tells the user why (or a toast, once the page is gone); the
    // log keeps the detail.
    Log::e(QStringLiteral("%1 login failed: %2").arg(toString(type), Log::redact(QString::fromUtf8(e.what()))));
    refused = source_toast::loginFailureText(e);
  }
  if (!self) {
    if (!refused.isEmpty()) source_toast::show(refused);
    co_return;
  }
  loggingIn_ = false;
  if (loginButton_) loginButton_->setEnabled(true);
  if (!refused.isEmpty()) sayLoginMessage(refused);
}

QWidget* PluginSetting::accountView(const PluginItem& item, const User& user) {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("accountView"));
  hero_ = nullptr;
  description_ = nullptr;
  background_ = nullptr;
  panel_ = nullptr;
  if (item.route) {
    background_ = new PluginDetail(item.type.value_or(PluginType::alist));
    background_->setParent(view);
  } else {
    hero_ = heroPicture(item);
    hero_->setParent(view);
    description_ = descriptionText(item);
    description_->setParent(view);
  }
  auto* card = new AccountCard(item.color);
  card->setParent(view);
  card->installEventFilter(this);
  card_ = card;
  cardList_ = cardContent(item, user);
  cardList_->setParent(card);
  cardList_->hide();
  // From what the rows and the scan buttons need: the values stay whole
  // and the buttons side by side in every language.
  if (auto* area = qobject_cast<QScrollArea*>(cardList_.data())) {
    const QWidget* content = area->widget();
    const int whole = std::min(content->sizeHint().width(), kMaxCardWidth - 2 * kCardInsetX);
    cardWidth_ = std::max({kCardWidth, content->minimumSizeHint().width() + 2 * kCardInsetX,
                           whole + 2 * kCardInsetX});
  }

  auto* picture = roundPicture(item.icon, 36);
  ButtonFields f;
  f.type = ButtonType::icon;
  f.child = picture;
  f.padding = QMarginsF(4, 0, 4, 0);
  f.radius = 36;
  f.onChoose = [] {};  // pressing it does nothing; hovering opens the card
  auto* button = new kit::Button(std::move(f));
  button->installEventFilter(this);
  button->setObjectName(QStringLiteral("cardButton"));
  button->setParent(view);
  cardButton_ = button;
  return view;
}

QWidget* PluginSetting::cardContent(const PluginItem& item, const User& user) {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("cardContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* title = new QHBoxLayout;
  title->setContentsMargins(0, 0, 0, 0);
  title->addWidget(
      new kit::Text(QCoreApplication::translate("Plugins", "账号信息"), Typography::medium().withSize(18)));
  title->addStretch(1);
  const PluginType type = item.type.value_or(PluginType::alist);
  title->addWidget(new PluginSwitch(type));
  auto* logout = kit::Button::icono(QStringLiteral("logout"), [type] { plugin_service::logout(type); });
  logout->setObjectName(QStringLiteral("logoutButton"));
  title->addWidget(logout);
  column->addLayout(title);
  column->addWidget(SizeEx::vSpace(8));

  column->addWidget(
      infoRow(QCoreApplication::translate("Plugins", "用户 UID"), QString::number(user.id), QStringLiteral("uidRow")));
  column->addWidget(infoRow(QCoreApplication::translate("Plugins", "插件名称"), plugin_item::shown(item.name),
                            QStringLiteral("nameRow")));
  column->addWidget(
      infoRow(QCoreApplication::translate("Plugins", "网址链接"), user.serverUrl, QStringLiteral("urlRow")));
  column->addWidget(
      infoRow(QCoreApplication::translate("Plugins", "用户昵称"), user.username, QStringLiteral("usernameRow")));
  {
    // The music path: tapping it shows that folder in the browser behind.
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("musicPathRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* label =
        new kit::Text(QCoreApplication::translate("Plugins", "音乐路径"), Typography::regular().withSize(12));
    layout->addWidget(label);
    auto* spacer = new QWidget;
    spacer->setFixedHeight(30);
    layout->addWidget(spacer);
    layout->addWidget(SizeEx::hSpace(24));
    layout->addStretch(1);
    const QString path = shownMusicPath(user.musicPath);
    // A deep folder is cut in its middle to the widest card's room.
    const TextStyle pathStyle = Typography::regular().withSize(12);
    const int room = kMaxCardWidth - 2 * kCardInsetX - label->sizeHint().width() - 24 - kPathButtonPadding;
    const QString shownPath = QFontMetrics(pathStyle.font()).elidedText(path, Qt::ElideMiddle, std::max(48, room));
    auto* value = kit::Button::textx(
        shownPath,
        [type, path] {
          chooseProvider(type).set(path);
          pluginPathProvider().notifier().goTo(path);
        },
        2, pathStyle);
    value->setObjectName(QStringLiteral("value"));
    if (shownPath != path) value->setToolTip(path);
    layout->addWidget(value, 0, Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(row);
  }
  column->addWidget(infoRow(QCoreApplication::translate("Plugins", "登录时间"), shownDate(user.lastLogin),
                            QStringLiteral("loginRow")));
  column->addWidget(infoRow(QCoreApplication::translate("Plugins", "过期时间"),
                            user.expires ? shownDate(*user.expires) : QStringLiteral("--.--"),
                            QStringLiteral("expiresRow")));
  column->addWidget(SizeEx::vSpace(16));
  if (item.route) column->addWidget(scanArea(item), 0, Qt::AlignHCenter);
  column->addStretch(1);

  auto* area = new QScrollArea;
  area->setObjectName(QStringLiteral("cardList"));
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setWidgetResizable(true);
  area->setWidget(content);
  area->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  return area;
}

QWidget* PluginSetting::scanArea(const PluginItem& item) {
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("scanArea"));
  auto* row = new QHBoxLayout(area);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  const PluginType type = item.type.value_or(PluginType::alist);
  if (!scanning_) {
    auto* tracklists = kit::Button::textx(QCoreApplication::translate("Plugins", "生成歌单"),
                                          [type] { plugin_service::scanTracklistItems(type); });
    tracklists->setObjectName(QStringLiteral("scanTracklists"));
    row->addWidget(tracklists);
    row->addWidget(SizeEx::hSpace(16));
    auto* folder = kit::Button::textx(QCoreApplication::translate("Plugins", "选定文件夹"), [this] { startScan(); });
    folder->setObjectName(QStringLiteral("scanFolder"));
    row->addWidget(folder);
  } else {
    const double radius = luRadius();
    auto* box = new setting::ThemedBox(&setting::secondaryContainer, radius - 2);
    box->setObjectName(QStringLiteral("scanProgress"));
    box->setMinimumWidth(148);
    auto* inner = new QWidget;
    auto* line = new QHBoxLayout(inner);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    auto* spinner = supply::loadingWidget();
    spinner->setFixedSize(int(radius), int(radius));
    line->addWidget(spinner);
    line->addWidget(SizeEx::hSpace(8));
    line->addWidget(new kit::Text(QCoreApplication::translate("Plugins", "扫描歌曲: "), Typography::regular()));
    auto* count = new kit::Text(QString::number(scanItemProvider().read()),
                                Typography::bold().withSize(14).withColor(Theme::scheme().primary));
    count->setObjectName(QStringLiteral("scanCount"));
    line->addWidget(count);
    box->setChild(inner, QMargins(16, 4, 16, 4));
    row->addWidget(box);
  }
  scanArea_ = area;
  return area;
}

void PluginSetting::startScan() {
  if (scanning_ || !plugin_ || !plugin_->type) return;
  scanning_ = true;
  const PluginType type = *plugin_->type;
  if (!countWatch_) {
    countWatch_ = scanItemProvider().watch(this, [this](const int&) { countChanged(); });
  }
  // The box replaces the buttons at once, so a second press cannot happen.
  rebuild();
  plugin_service::scanItems(type);
  // With nothing found the count never moves: the box still goes.
  countChanged();
}

void PluginSetting::countChanged() {
  if (!scanning_) return;
  if (scanArea_) {
    if (auto* count = scanArea_->findChild<kit::Text*>(QStringLiteral("scanCount")))
      count->setText(QString::number(scanItemProvider().read()));
  }
  IntervalTimer::call([this] { Debouncer::call([this] { scanRested(); }, kScanRestMs, kScanKey, this); },
                      kCountThrottleMs, kScanKey);
}

void PluginSetting::scanRested() {
  scanning_ = false;
  rebuild();
}

void PluginSetting::openCard() {
  if (!card_) return;
  Debouncer::cancel(kCardKey);
  moveCardTo(1);
}

void PluginSetting::closeCard() {
  if (!card_) return;
  moveCardTo(0);
}

void PluginSetting::moveCardTo(double target) {
  const bool running = cardAnimation_.state() == QAbstractAnimation::Running;
  if (running && cardAnimation_.endValue().toDouble() == target) return;
  cardAnimation_.stop();
  const int ms = currentDurationValue();
  if (ms <= 0 || cardValue_ == target) {
    setCardValue(target);
    return;
  }
  // From where the card stands, at the full motion's pace. A stopped
  // animation started backwards rewinds to its end first, so a card left
  // half open would jump open before closing: the motion always runs
  // forwards, between the values it needs.
  // Setting the values recomputes the value at the old time and reports it:
  // silent, or the card would flicker to a value it never had.
  {
    const QSignalBlocker quiet(&cardAnimation_);
    cardAnimation_.setStartValue(cardValue_);
    cardAnimation_.setEndValue(target);
    cardAnimation_.setDuration(std::max(1, int(std::lround(ms * std::abs(target - cardValue_)))));
  }
  cardAnimation_.start();
}

void PluginSetting::setCardValue(double value) {
  cardValue_ = value;
  place();
}

bool PluginSetting::eventFilter(QObject* watched, QEvent* event) {
  // The icon sits on top of the card, so the pointer can leave the pair
  // from either: from the icon straight out it never touched the card, and
  // the card must close all the same. Moving between the two sends the
  // Leave before the Enter, which takes the close back.
  const bool onIcon = watched == cardButton_;
  if ((onIcon || watched == card_) && card_) {
    if (event->type() == QEvent::Enter) {
      if (onIcon) openCard();
      else Debouncer::cancel(kCardKey);
    } else if (event->type() == QEvent::Leave) {
      Log::d(QStringLiteral("PluginSetting: the pointer left the account card"));
      if (isCloud()) Debouncer::call([this] { closeCard(); }, kCloseDelayMs, kCardKey, this);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void PluginSetting::paintEvent(QPaintEvent*) {
  // The page lies over the page it was opened from (the settings page, the
  // home page): it covers it whole, the login view's open parts included.
  QPainter p(this);
  p.fillRect(rect(), Theme::scheme().surface);
}

void PluginSetting::resizeEvent(QResizeEvent*) {
  if (view_) view_->setGeometry(rect());
  place();
}

void PluginSetting::place() {
  if (!view_) return;
  const int w = width(), h = height();
  if (hero_) {
    const int side = std::max(0, std::min(w, h) / 2);
    hero_->setGeometry((w - side) / 2, (h - side) / 2, side, side);
  }
  if (description_) {
    const int dw = std::max(1, w / 2);
    description_->setGeometry(36, 48, dw, description_->heightForWidth(dw));
  }
  if (background_) background_->setGeometry(0, 0, w, h);
  if (panel_) {
    // A message under the button may wrap: the panel is as high as its
    // width makes it.
    const int ph = std::max(panel_->sizeHint().height(),
                            panel_->hasHeightForWidth() ? panel_->heightForWidth(kPanelWidth) : 0);
    panel_->setGeometry(w - kPanelWidth, std::max(0, h - ph), kPanelWidth, std::min(ph, h));
  }
  if (card_) {
    const int cw = int(std::lround(cardWidth_ * cardValue_));
    const int ch = int(std::lround(kCardHeight * cardValue_));
    card_->setGeometry(w - cw, h - ch, cw, ch);
    card_->setVisible(cw > 0 && ch > 0);
    if (cardList_) {
      cardList_->setGeometry(
          QRect(0, 0, cw, ch).marginsRemoved(QMargins(kCardInsetX, kCardInsetY, kCardInsetX, kCardInsetY)));
      // Empty until the card has opened all the way.
      cardList_->setVisible(cardValue_ >= 1);
    }
    card_->raise();
  }
  if (cardButton_) {
    const QSize s = cardButton_->sizeHint();
    cardButton_->setGeometry(w - s.width(), h - s.height() - 1, s.width(), s.height());
    cardButton_->raise();
  }
}
