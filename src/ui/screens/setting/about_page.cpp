/*
 * Builds the about page once, as child widgets that `resizeEvent` places at fixed offsets, with no
 * layout on the page itself. Two things are filled in later: the version text, by a timer that
 * fires after the constructor has returned, and the change log, which arrives through the `loaded`
 * signal. `showEntries` makes the list content anew for each answer, so nothing is kept in the
 * tiles between answers. The constructor connects the signal before it calls `request()`, so an
 * answer given at once is received too.
 */
#include "ui/screens/setting/about_page.h"

#include "foundation/storage.h"
#include "ui/kit/theme.h"
#include "ui/shared/widgets/size_ex.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/card.h"
#include "ui/kit/material/image.h"
#include "ui/kit/material/text.h"
#include "ui/screens/setting/setting_components.h"
#include "platform/url_opener.h"
#include "ui/shared/supply/radius.h"
#include "ui/kit/text_styles.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

// The version box shows this until a non-empty application version replaces it, and
// `versionText()` returns it until then.
const QString AboutPage::kNoVersion = QStringLiteral("--.--");

namespace {

// Passed to `themedText` as a function, not as a finished colour, so the colour is worked out from
// the scheme it is called with.
QColor primary(const material_color::ColorScheme& s) { return s.primary; }
QColor primaryFaint(const material_color::ColorScheme& s) {
  QColor c = s.primary;
  // The alpha is set on a local copy; the scheme is const and other texts take the full primary
  // colour from it.
  c.setAlphaF(0.7);
  return c;
}

// Returned without a parent. The constructor calls `setParent(this)` on each heading, which makes
// the page its owner and lets `resizeEvent` place it.
QWidget* heading(const QString& text) {
  auto* t = new kit::Text(text, TextStyles::userTitle().withWeight(600));
  t->setObjectName(QStringLiteral("heading"));
  return t;
}

// "<strong> - <faint>": the strong part in the plugin title style, the
// faint one at 18 px, both in the primary colour, on one line.
QWidget* titleLine(const QString& strong, const QString& faint, const QString& name) {
  auto* line = new QWidget;
  line->setObjectName(name);
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* a = setting::themedText(strong, TextStyles::pluginTitle(), &primary);
  // The part names grow from the line's name: "makerLine" gives "makerLineStrong" and
  // "makerLineFaint".
  a->setObjectName(name + QStringLiteral("Strong"));
  auto* b = setting::themedText(faint, TextStyles::pluginTitle().withSize(18), &primaryFaint);
  b->setObjectName(name + QStringLiteral("Faint"));
  // The two texts differ in size, so both are aligned to the bottom of the row instead of being
  // centred.
  row->addWidget(a, 0, Qt::AlignBottom);
  row->addWidget(b, 0, Qt::AlignBottom);
  return line;
}

QWidget* logTile(const change_log::Entry& e) {
  ListTileFields f;
  f.leading = setting::themedText(e.version, TextStyles::pluginTitle(), &primary);
  f.leading->setObjectName(QStringLiteral("version"));
  TextStyle titleStyle = TextStyles::pluginTitle();
  // Changed on a copy of the style, so the taller line applies to the title and not to the version
  // text beside it.
  titleStyle.height = 1.7;
  f.title = new kit::Text(e.title, titleStyle);
  f.title->setObjectName(QStringLiteral("title"));
  TextFields content;
  content.text = e.content;
  f.subtitle = new kit::Text(content);
  f.subtitle->setObjectName(QStringLiteral("content"));
  f.trailing = new kit::Text(e.date);
  f.trailing->setObjectName(QStringLiteral("date"));
  auto* tile = new kit::ListTile(f);
  tile->setObjectName(QStringLiteral("logTile"));
  return tile;
}

}  // namespace

// `key` serves twice, as the file name of the badge picture and as the end of the object name:
// "abc" gives "assets/about/abc.svg" and "link_abc".
QWidget* aboutButton(const QString& key, const QString& link) {
  kit::AvatarOptions o;
  o.size = 36;
  o.useEffect = false;
  o.radius = luRadius() / 2;
  // The link is captured by value because the tap comes long after the reference parameter has
  // gone.
  o.onTap = [link] { platform::openLink(link); };
  auto* badge = kit::Image::avatar(QStringLiteral("assets/about/") + key + QStringLiteral(".svg"), o);
  badge->setObjectName(QStringLiteral("link_") + key);
  badge->setCursor(Qt::PointingHandCursor);
  return badge;
}

AboutPage::AboutPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("AboutPage"));
  const double radius = luRadius();

  authorTitle_ = heading(QCoreApplication::translate("Settings", "关于作者："));
  authorTitle_->setParent(this);

  linkRow_ = new QWidget(this);
  linkRow_->setObjectName(QStringLiteral("linkRow"));
  auto* links = new QHBoxLayout(linkRow_);
  links->setContentsMargins(0, 0, 0, 0);
  links->setSpacing(0);
  kit::AvatarOptions avatar;
  avatar.size = 68;
  avatar.radius = radius;
  auto* maker = kit::Image::avatar(QStringLiteral("assets/system/maker_avatar.png"), avatar);
  maker->setObjectName(QStringLiteral("makerAvatar"));
  links->addWidget(maker, 0, Qt::AlignBottom);
  // A stretch goes before each badge, so the avatar stays at the left edge, the last badge ends at
  // the right edge and the gaps are equal. With nine links in the 488 px row, 488 - 68 - 9 * 36
  // leaves 96 px, a little under 11 px for each gap.
  for (const QString& key : makerLinkKeys()) {
    links->addStretch(1);
    links->addWidget(aboutButton(key, makerLink(key)), 0, Qt::AlignBottom);
  }

  nameLine_ = titleLine(setting::makerName(), QCoreApplication::translate("Settings", " - 创造价值"),
                        QStringLiteral("makerLine"));
  nameLine_->setParent(this);

  appTitle_ = heading(QCoreApplication::translate("Settings", "关于应用："));
  appTitle_->setParent(this);

  appRow_ = new QWidget(this);
  appRow_->setObjectName(QStringLiteral("appRow"));
  auto* app = new QHBoxLayout(appRow_);
  app->setContentsMargins(0, 0, 0, 0);
  app->setSpacing(0);
  auto* logo = kit::Image::avatar(QStringLiteral("assets/system/logo.png"), avatar);
  logo->setObjectName(QStringLiteral("appLogo"));
  app->addWidget(logo);
  app->addWidget(SizeEx::hSpace(8));
  auto* about = new QWidget;
  auto* column = new QVBoxLayout(about);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(titleLine(QCoreApplication::translate("Settings", "露默音乐"),
                              QCoreApplication::translate("Settings", " - 每周五更新"), QStringLiteral("appLine")),
                    0, Qt::AlignLeft);
  // Created without a parent; `addLayout` below puts it into `column`, and its widgets then become
  // children of `about`.
  auto* versionRow = new QHBoxLayout;
  versionRow->setSpacing(0);
  versionRow->addWidget(
      setting::themedText(QCoreApplication::translate("Settings", "版本信息 :"), TextStyles::pluginTitle(), &primary),
      0, Qt::AlignVCenter);
  versionRow->addWidget(SizeEx::hSpace(8));
  auto* versionBox = new setting::ThemedBox({}, 4);
  versionBox->setBorder(
      [](const material_color::ColorScheme& s) {
        QColor c = s.primary;
        c.setAlphaF(0.3);
        return c;
      },
      1);
  TextStyle versionStyle = TextStyles::pluginTitle();
  versionStyle.height = 1.2;
  version_ = setting::themedText(kNoVersion, versionStyle, &primary);
  version_->setObjectName(QStringLiteral("versionText"));
  versionBox->setChild(version_, QMargins(4, 0, 4, 0));
  versionRow->addWidget(versionBox, 0, Qt::AlignVCenter);
  versionRow->addStretch(1);
  column->addLayout(versionRow);
  app->addWidget(about, 0, Qt::AlignVCenter);
  // Takes up the spare width, which pushes the download button to the right edge of the row.
  app->addStretch(1);
  ButtonFields download;
  download.type = ButtonType::simple;
  download.text = QCoreApplication::translate("Settings", "下载最新版");
  download.style = TextStyles::settingTitle();
  download.padding = QMarginsF(8, 12, 8, 12);
  download.radius = radius / 2;
  // The address is read from storage at the tap, not while the page is built, so a value stored in
  // between is the one opened.
  download.onChoose = [] { platform::openLink(sDownloadPageUrl().get()); };
  auto* downloadButton = new kit::Button(download);
  downloadButton->setObjectName(QStringLiteral("downloadButton"));
  app->addWidget(downloadButton, 0, Qt::AlignVCenter);

  logTitle_ = heading(QCoreApplication::translate("Settings", "更新日志："));
  logTitle_->setParent(this);

  list_ = setting::clearScrollArea(nullptr);
  list_->setParent(this);
  list_->setObjectName(QStringLiteral("changeLog"));
  // The first and last fifth of the visible list fade out.
  auto* fade = new QGraphicsOpacityEffect(list_);
  // With `ObjectBoundingMode` the coordinates are fractions of the list's box, so the mask follows
  // every resize. A list 600 px high fades in over its top 120 px and out from 480 px down.
  QLinearGradient mask(0, 0, 0, 1);
  mask.setCoordinateMode(QGradient::ObjectBoundingMode);
  mask.setColorAt(0, Qt::transparent);
  mask.setColorAt(0.2, Qt::black);
  mask.setColorAt(0.8, Qt::black);
  mask.setColorAt(1, Qt::transparent);
  // The mask works by alpha alone: black stands for fully visible because it is opaque, not
  // because of its hue.
  fade->setOpacityMask(mask);
  list_->setGraphicsEffect(fade);
  log_ = list_;
  // Gives the scroll area a content widget before any answer has come.
  showEntries({});

  // The version is asked for once the page is up, as the platform answers
  // later; an empty answer leaves the placeholder.
  QTimer::singleShot(0, this, [this] {
    // `this` is the timer's context object, so the lambda is dropped if the page is destroyed
    // first and `version_` is not touched afterwards.
    const QString version = QCoreApplication::applicationVersion();
    if (!version.isEmpty()) version_->setText(version);
  });
  // Qt removes the connection when the page is destroyed, so the shared `ChangeLog` can go on
  // emitting without it.
  connect(&ChangeLog::instance(), &ChangeLog::loaded, this, &AboutPage::showEntries);
  // Built with an empty list: ask for it.
  ChangeLog::instance().request();
}

QString AboutPage::versionText() const { return version_->text(); }

void AboutPage::showEntries(const QList<change_log::Entry>& entries) {
  // Kept for `entries()`; the tiles are built from the same list below.
  entries_ = entries;
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (const auto& e : entries) layout->addWidget(logTile(e));
  // Keeps the tiles of a short log together at the top.
  layout->addStretch(1);
  setting::setScrollContent(list_, column);
  // An empty answer leaves the list empty: the next build asks again.
}

// From `top` = 24 the three headings stand at y = 24, 160 and 296, and the list starts at 326. The
// offsets depend on each other: moving one block means moving those below it.
void AboutPage::resizeEvent(QResizeEvent*) {
  const int top = 24;
  auto place = [](QWidget* w, int x, int y) { w->setGeometry(x, y, w->sizeHint().width(), w->sizeHint().height()); };
  place(authorTitle_, 0, top);
  linkRow_->setGeometry(40, top + 36, 488, 68);
  // Shares its top edge with the link row, 12 px right of the avatar (40 + 68 + 12). The badges
  // are 36 high and sit at the bottom of that 68 px row, which leaves the upper 32 px for this
  // line.
  place(nameLine_, 120, top + 36);
  place(appTitle_, 0, top + 136);
  // Grows past 68 px if its content needs it. It starts at 196 and the log title at 296, so 100 px
  // is the most it can take before the two overlap.
  appRow_->setGeometry(40, top + 172, 488, std::max(68, appRow_->sizeHint().height()));
  place(logTitle_, 0, top + 272);
  // The list gets what is left: 274 px on a page 600 high. A page lower than 326 px gives 0
  // instead of a negative height.
  list_->setGeometry(0, top + 302, width(), std::max(0, height() - top - 302));
}
