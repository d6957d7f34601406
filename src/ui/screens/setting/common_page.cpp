/*
 * Shows the general settings as rows of drop-downs and applies each choice at once. The callbacks
 * call setters of the shared `Common` object, which update the text shown, pass the value on to
 * storage or a provider where there is one, and flip the state so that `build` makes the rows
 * again. The constant lists join the two sides: a position in a list is the index that is stored,
 * and the text at that position is what `Common` holds. The theme colour takes a separate way
 * through `chooseThemeColour` and is not part of `Common`.
 */
#include "ui/screens/setting/common_page.h"

#include "foundation/app_state.h"
#include "foundation/language.h"
#include "foundation/storage.h"
#include "ui/kit/theme.h"
#include "ui/shared/widgets/consumer.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/color_wheel.h"
#include "ui/kit/material/container.h"
#include "ui/kit/material/menu.h"
#include "ui/screens/setting/setting_components.h"
#include "playback/play_service.h"
#include "ui/shared/supply/color_by_image.h"
#include "ui/shared/supply/radius.h"
#include "foundation/placeholder_covers.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace common_page {
// Language names stand in their own script in either interface language.
const QStringList musicLanguages{language::kChinese, language::kEnglish};
// Source texts of the context "Settings"; the drop-downs show them translated.
const QStringList appearances{QString::fromUtf8(QT_TRANSLATE_NOOP("Settings", "自动")),
                              QString::fromUtf8(QT_TRANSLATE_NOOP("Settings", "浅色")),
                              QString::fromUtf8(QT_TRANSLATE_NOOP("Settings", "深色"))};
// The choice from this list is held as text in `Common` and not stored, unlike the appearance, the
// animation speed and the radius.
const QStringList musicQualities{QString::fromUtf8(QT_TRANSLATE_NOOP("Settings", "高品质")),
                                 QString::fromUtf8(QT_TRANSLATE_NOOP("Settings", "流畅")),
                                 QString::fromUtf8(QT_TRANSLATE_NOOP("Settings", "清晰"))};
// The position is what gets stored, so a new entry in the middle would change the meaning of saved
// settings: 2 is "1.0倍速" now.
const QStringList animateSpeeds{QString::fromUtf8(QT_TRANSLATE_NOOP("Settings", "无动画")),
                                QString::fromUtf8(QT_TRANSLATE_NOOP("Settings", "0.5倍数")),
                                QString::fromUtf8(QT_TRANSLATE_NOOP("Settings", "1.0倍速")),
                                QString::fromUtf8(QT_TRANSLATE_NOOP("Settings", "2.0倍数"))};
// The same position is also passed to `radiusForIndex`, so the order here must stay in step with
// that function.
const QStringList radiusWidths{QString::fromUtf8(QT_TRANSLATE_NOOP("Settings", "无圆角")),
                               QString::fromUtf8(QT_TRANSLATE_NOOP("Settings", "小圆角")),
                               QString::fromUtf8(QT_TRANSLATE_NOOP("Settings", "中圆角")),
                               QString::fromUtf8(QT_TRANSLATE_NOOP("Settings", "大圆角"))};
}  // namespace common_page

using namespace common_page;

namespace {

// A stored index outside its list shows the list's first entry.
QString entryAt(const QStringList& list, int index) { return list.value(index, list.first()); }

}  // namespace

// Appearance, animation speed and radius come back from their stored indexes and the language from
// `language::current()`. Music language and quality start at the first entry each time.
Common::Common()
    : StateNotifier(false),
      languageText(language::current()),
      appearanceText(entryAt(appearances, sThemeMode().get())),
      musicLanguageText(musicLanguages[0]),
      musicQualityText(musicQualities[0]),
      animateSpeedText(entryAt(animateSpeeds, sAnimateSpeed().get())),
      radiusWidthText(entryAt(radiusWidths, sRadiusWidth().get())) {}

void Common::changeLanguage(const QString& text) {
  languageText = text;
  // The text is set and announced before `choose`, so screens rebuilt by that call already find
  // the new language here.
  flip();
  // Rebuilds every screen in the new language.
  language::choose(text);
}

void Common::changeMusicLanguage(const QString& text) {
  musicLanguageText = text;
  flip();
}

void Common::changeMusicQuality(const QString& text) {
  musicQualityText = text;
  flip();
}

// `index` is a position in `appearances`. Storage keeps the choice for the next start, while the
// brightness provider applies it to the running program.
void Common::changeAppearance(int index) {
  sThemeMode().set(index);
  appearanceText = entryAt(appearances, index);
  brightnessProvider().set(brightnessForThemeMode(index));
  flip();
}

// Storage is the only place this value is passed on to; no provider is set, unlike the two
// settings around it.
void Common::changeAnimateSpeed(int index) {
  animateSpeedText = entryAt(animateSpeeds, index);
  sAnimateSpeed().set(index);
  flip();
}

void Common::changeRadiusWidth(int index) {
  radiusWidthText = entryAt(radiusWidths, index);
  sRadiusWidth().set(index);
  // `build` watches this provider as well, so the rows on this page take the new corners too.
  radiusWidtProvider().set(radiusForIndex(index));
  flip();
}

lumo::Provider<Common>& commonProvider() {
  // The object goes when it is no longer used, and the next one is read from storage afresh.
  static lumo::Provider<Common> p([] { return std::make_unique<Common>(); }, lumo::Disposal::autoDispose);
  return p;
}

// Takes a position from the colour menu, 0 to 8. Eight of them name a fixed colour; 4 takes the
// colour from the cover of the current song.
void chooseThemeColour(int index) {
  sColorMode().set(index);
  // The same position as `kWheel` further down; the two numbers have to change together.
  if (index != 4) {
    colorProvider().set(colorForMode(index));
    return;
  }
  // A song without a cover and a cover with an empty path both end up as an empty string, and the
  // placeholder cover is then used, so there is a picture to take the colour from in every case.
  QString cover = lumo::playProvider().read().cover.value_or(QString());
  if (cover.isEmpty()) cover = lumo::kSmallPlaceholderCover;
  followCoverColour(cover);
}

namespace {

// Ties together the three places that treat this entry differently: the colour list, the face of
// the button and the menu item.
constexpr int kWheel = 4;

QStringList translated(const QStringList& sources) {
  QStringList shown;
  // `translate` looks texts up by their source as a C string, hence the UTF-8 bytes. A text
  // without a translation comes back unchanged. The order is kept, so an index means the same in
  // both lists.
  for (const QString& s : sources) shown.append(QCoreApplication::translate("Settings", s.toUtf8().constData()));
  return shown;
}

// 120 x 30 around a kit drop-down of the translated `sources`; the callback
// gets the chosen index.
QWidget* dropButton(const QStringList& sources, int index, std::function<void(int)> onIndex, const QString& name) {
  const double r = luRadius() / 2;
  const QStringList entries = translated(sources);
  // The chosen text is looked up in the translated list, as it would not be found among the
  // sources in another language. The callback keeps its own copy of that list. Two entries
  // translated alike would both give the index of the first.
  auto* button = kit::Button::dropdown(
      entries, index, [entries, onIndex](const QString& text) { onIndex(static_cast<int>(entries.indexOf(text))); },
      r, r);
  button->setObjectName(name);
  return setting::sizedBox(button, 120, 30);
}

// The button's face while the cover colour is chosen: the wheel, 80 x 30,
// rounded 8 on the left and 4 on the right.
class WheelFace : public QWidget {
 public:
  WheelFace() {
    setObjectName(QStringLiteral("wheelFace"));
    setFixedSize(80, 30);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath clip;
    // The outline runs clockwise from the end of the top left corner; each `quadTo` uses the
    // square corner as its control point. On the 80 px face the top edge goes from x = 8 to 76.
    clip.moveTo(r.left() + 8, r.top());
    clip.lineTo(r.right() - 4, r.top());
    clip.quadTo(r.right(), r.top(), r.right(), r.top() + 4);
    clip.lineTo(r.right(), r.bottom() - 4);
    clip.quadTo(r.right(), r.bottom(), r.right() - 4, r.bottom());
    clip.lineTo(r.left() + 8, r.bottom());
    clip.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - 8);
    clip.lineTo(r.left(), r.top() + 8);
    clip.quadTo(r.left(), r.top(), r.left() + 8, r.top());
    // Set before the scaling, so the corners keep their 8 and 4 px. Set after it, they would be
    // stretched by 80 / 40 = 2 across and pressed to 30 / 40 = 0.75 in height.
    p.setClipPath(clip);
    // The wheel's square drawn wide: its sweep of hues spread over the face.
    p.scale(r.width() / 40.0, r.height() / 40.0);
    kit::ColorWheel::paint(p, QSizeF(40, 40));
  }
};

QWidget* colourButton() {
  const double menuRadius = luRadius() / 2;
  QList<QColor> colours;
  // The position in this list is the colour mode itself, which lets the callback below turn a
  // colour back into a mode.
  for (int i = 0; i < 9; ++i) colours.append(colorForMode(i).primary);
  // The wheel's entry needs a value of its own: its stand-in colour is blue
  // like the entry before it.
  colours[kWheel] = QColor(0, 0, 0, 0);
  // Gives a face of its own for the wheel entry and none for the plain colours.
  auto currentItem = [](int index) -> QWidget* { return index == kWheel ? new WheelFace : nullptr; };
  // A function rather than a finished list, so each call makes new item widgets. It captures
  // copies because it is used after `colourButton` has returned.
  auto items = [colours, menuRadius] {
    QList<kit::PopupMenuItem> list;
    for (int i = 0; i < colours.size(); ++i) {
      kit::PopupMenuItem item;
      // The colour is the item's value and comes back when the item is chosen, so it has to be the
      // one from `colours`, also for the wheel.
      item.value = colours[i];
      if (i == kWheel) {
        auto* wheel = new kit::ColorWheel;
        wheel->setFixedSize(40, 40);
        item.child = wheel;
      } else {
        ContainerFields f;
        f.color = colours[i];
        f.radius = menuRadius;
        f.width = 30;
        f.height = 30;
        item.child = new kit::Container(f);
      }
      list.append(item);
    }
    return list;
  };
  // The chosen colour is searched for in `colours`. The wheel reports its transparent black, which
  // is found at 4, so `chooseThemeColour(4)` follows the cover. Two equal colours would both give
  // the earlier position.
  auto* button = kit::Button::split(
      colours, currentItem, sColorMode().get(), items,
      [colours](const QColor& c) { chooseThemeColour(static_cast<int>(colours.indexOf(c))); }, menuRadius);
  button->setObjectName(QStringLiteral("colourButton"));
  return setting::sizedBox(button, 120);
}

QWidget* build(lumo::Ref& ref) {
  ref.watch(commonProvider());
  // The drop-downs take their corners from `luRadius()`, so they are made again when the radius
  // changes.
  ref.watch(radiusWidtProvider());
  // For reading during this build; the callbacks go through `commonProvider()` again and do not
  // hold the reference.
  Common& c = commonProvider().notifier();
  auto* rows = new QWidget;
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // `Common` holds the language as text, so it is turned into a position for the drop-down and
  // back into text in the callback.
  column->addWidget(
      setting::menuEntry(QT_TRANSLATE_NOOP("Settings", "本地语言"),
                         dropButton(
                             language::choices(), static_cast<int>(language::choices().indexOf(c.languageText)),
                             [](int i) { commonProvider().notifier().changeLanguage(language::choices().value(i)); },
                             QStringLiteral("languageButton"))));
  column->addWidget(setting::menuEntry(
      QT_TRANSLATE_NOOP("Settings", "外观主题"),
      dropButton(
          appearances, static_cast<int>(appearances.indexOf(c.appearanceText)),
          [](int i) { commonProvider().notifier().changeAppearance(i); }, QStringLiteral("appearanceButton"))));
  column->addWidget(setting::menuEntry(QT_TRANSLATE_NOOP("Settings", "颜色主题"), colourButton()));
  // `value(i)` gives an empty string for a position outside the list, where indexing with brackets
  // would be invalid.
  column->addWidget(
      setting::menuEntry(QT_TRANSLATE_NOOP("Settings", "音乐语言"),
                         dropButton(
                             musicLanguages, static_cast<int>(musicLanguages.indexOf(c.musicLanguageText)),
                             [](int i) { commonProvider().notifier().changeMusicLanguage(musicLanguages.value(i)); },
                             QStringLiteral("musicLanguageButton"))));
  column->addWidget(
      setting::menuEntry(QT_TRANSLATE_NOOP("Settings", "音质选择"),
                         dropButton(
                             musicQualities, static_cast<int>(musicQualities.indexOf(c.musicQualityText)),
                             [](int i) { commonProvider().notifier().changeMusicQuality(musicQualities.value(i)); },
                             QStringLiteral("musicQualityButton"))));
  column->addWidget(setting::menuEntry(
      QT_TRANSLATE_NOOP("Settings", "动画速率"),
      dropButton(
          animateSpeeds, static_cast<int>(animateSpeeds.indexOf(c.animateSpeedText)),
          [](int i) { commonProvider().notifier().changeAnimateSpeed(i); }, QStringLiteral("animateSpeedButton"))));
  column->addWidget(setting::menuEntry(QT_TRANSLATE_NOOP("Settings", "圆角半径"),
                                       dropButton(
                                           radiusWidths, static_cast<int>(radiusWidths.indexOf(c.radiusWidthText)),
                                           [](int i) {
                                             commonProvider().notifier().changeRadiusWidth(i);
                                             // Inverting the value makes it a change whatever it
                                             // was before, so its watchers are told. It comes
                                             // after the radius is set, so what they rebuild reads
                                             // the new one.
                                             appStateProvider().set(!appStateProvider().read());
                                           },
                                           QStringLiteral("radiusButton"))));
  return rows;
}

}  // namespace

CommonPage::CommonPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CommonPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The page keeps no fields: `Consumer` runs `build` again when a watched provider changes, and
  // the shown values come from `Common` and storage.
  layout->addWidget(setting::scrollingPage(new Consumer(&build), 16, 24));
}
