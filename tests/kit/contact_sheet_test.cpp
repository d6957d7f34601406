// Draws every kit control in the light and the dark theme into one picture
// (build/.../artifacts/kit_contact_sheet.png) for a reviewer to look at.

#include "kit/control_kit/assets.h"
#include "kit/material/animate_count.h"
#include "kit/material/button.h"
#include "kit/material/card.h"
#include "kit/material/container.h"
#include "kit/material/icon_button.h"
#include "kit/material/image.h"
#include "kit/material/progress_bar.h"
#include "kit/material/text.h"
#include "kit_fixture.h"
#include "supply/supply.h"
#include "supply/text_styles.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>

namespace {

using kit_test::KitTest;

// Puts the items in one line at their own widths, with the stretch taking the space left on the
// right. The layout makes them children of the returned widget, which has no parent yet, so the
// caller takes it over.
QWidget* row(std::initializer_list<QWidget*> items) {
  auto* w = new QWidget;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(12);
  for (QWidget* i : items) l->addWidget(i, 0, Qt::AlignVCenter);
  l->addStretch();
  return w;
}

// Builds one theme's column from top to bottom. Colours are read from Theme::scheme() while the
// controls are made, so the theme has to be set before the call. The result has no parent and
// belongs to the caller.
QWidget* sheet(const QString& title) {
  auto* column = new QWidget;
  auto* l = new QVBoxLayout(column);
  l->setContentsMargins(16, 16, 16, 16);
  l->setSpacing(14);
  l->addWidget(new kit::Text(title, TextStyles::desktopTitle()));

  ButtonFields withIcon;
  ImageFields icon;
  icon.icon = Icons::playArrowRounded;
  withIcon.icon = new kit::Image(icon);
  withIcon.text = QStringLiteral("播放全部");
  withIcon.onChoose = [] {};
  // Leaves onChoose unset, while the other samples get an empty handler just to be drawn as
  // usable.
  ButtonFields disabled;
  disabled.text = QStringLiteral("不可用");
  ButtonFields outline;
  outline.text = QStringLiteral("轮廓");
  outline.type = ButtonType::outline;
  outline.onChoose = [] {};
  ButtonFields toggle;
  toggle.text = QStringLiteral("切换");
  toggle.type = ButtonType::toggle;
  toggle.onChoose = [] {};
  l->addWidget(row({new kit::Button(withIcon), kit::Button::filled(QStringLiteral("确定"), [] {}, {}, 8),
                    kit::Button::textx(QStringLiteral("文字按钮"), [] {}), kit::Button::link(QStringLiteral("链接"), [] {}),
                    new kit::Button(outline), new kit::Button(toggle), new kit::Button(disabled)}));
  {
    // The whole icon set, in the theme's on-surface colour.
    auto* icons = new QWidget;
    auto* grid = new QHBoxLayout(icons);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    // Has to come before the listing below, which reads the resource tree. An empty listing would
    // leave the row blank without failing the test.
    assets::ensureRegistered();
    for (const QString& file : QDir(QStringLiteral(":/assets/icons")).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name)) {
      ImageFields f;
      // Drops the four characters of ".svg", since icons are named without their extension.
      f.icon = file.chopped(4);
      f.width = 16;
      f.color = Theme::scheme().onSurface;
      grid->addWidget(new kit::Image(f));
    }
    grid->addStretch();
    l->addWidget(icons);
  }
  kit::IconButtonOptions pink;
  // Red 233, green 30, blue 99. This QColor constructor ignores the leading alpha byte and makes
  // the colour opaque.
  pink.color = QColor(0xFFE91E63);
  l->addWidget(row({kit::Button::icono(Icons::search, [] {}), kit::Button::icono(Icons::favorite, [] {}, pink),
                    kit::Button::icono(Icons::settings, [] {}), kit::tabButton(Icons::home, [] {}, Theme::scheme().primary),
                    kit::playButton(Icons::skipPrevious, [] {}), new kit::PlayButton,
                    kit::playButton(Icons::skipNext, [] {}), kit::counterWidget(128), kit::ProgressBar::circular()}));

  ContainerFields plain;
  plain.width = 90;
  plain.height = 48;
  plain.radius = 8;
  plain.color = Theme::scheme().secondaryContainer;
  plain.alignment = Qt::AlignCenter;
  plain.child = new kit::Text(QStringLiteral("容器"));
  ContainerFields effect;
  effect.width = 90;
  effect.height = 48;
  effect.useEffect = true;
  effect.alignment = Qt::AlignCenter;
  effect.child = new kit::Text(QStringLiteral("浮起"));
  kit::Card::Fields cardFields;
  cardFields.child = new kit::Text(QStringLiteral("  卡片 Card  "));
  auto* card = new kit::Card(cardFields);
  card->setFixedSize(120, 56);
  supply::ImageOptions flat;
  flat.useEffect = false;
  kit::AvatarOptions logo;
  logo.radius = 12;
  logo.size = 56;
  logo.useEffect = false;
  // Neither buildImage call names a picture, one passing nullopt and the other an empty string, so
  // both show what is drawn without a source.
  l->addWidget(row({new kit::Container(plain), new kit::Container(effect), card,
                    supply::buildImage(std::nullopt, 56, 8), supply::buildImage(QString(), 56, 28, flat),
                    kit::Image::avatar(QStringLiteral("assets/system/logo.png"), logo)}));

  ListTileFields tile;
  ImageFields lead;
  lead.icon = Icons::musicNote;
  tile.leading = new kit::Image(lead);
  // The tags must show up as plain characters; bold text here would mean the title was read as
  // markup.
  tile.title = new kit::Text(QStringLiteral("晴天 <b>不是粗体</b>"));
  tile.subtitle = new kit::Text(QStringLiteral("周杰伦 · 叶惠美"));
  ImageFields trail;
  trail.icon = Icons::moreHoriz;
  tile.trailing = new kit::Image(trail);
  tile.onTap = [] {};
  // The copy also takes the three widget pointers. A widget has only one parent, so leading,
  // title, subtitle and trailing are all replaced below; a shared one would be pulled out of the
  // first tile.
  ListTileFields selected = tile;
  selected.leading = new kit::Image(lead);
  selected.title = new kit::Text(QStringLiteral("七里香（选中）"));
  selected.subtitle = new kit::Text(QStringLiteral("周杰伦"));
  selected.trailing = new kit::Image(trail);
  selected.selected = true;
  selected.selectedTileColor = Theme::scheme().secondaryContainer;
  selected.radius = 8;
  l->addWidget(new kit::ListTile(tile));
  l->addWidget(new kit::ListTile(selected));

  auto* empty = supply::emptyWidget(QStringLiteral("暂无歌曲"), kit::Button::textx(QStringLiteral("去添加"), [] {}));
  empty->setFixedHeight(90);
  auto* error = supply::errorWidget();
  error->setFixedHeight(40);
  l->addWidget(empty);
  l->addWidget(error);
  TextFields longText;
  longText.text = QStringLiteral("一行放不下的很长很长很长很长很长很长很长很长很长的标题会被省略号截断，后面还有很长很长很长很长很长很长很长很长的一段文字");
  // The text has to be wider than its line for the ellipsis to show: a sheet 720 wide, less 16 on
  // each side, leaves at most 688.
  longText.maxLines = 1;
  longText.overflow = TextOverflow::ellipsis;
  l->addWidget(new kit::Text(longText));
  // Takes the height left over, so the rows stay together at the top.
  l->addStretch();

  ContainerFields panel;
  panel.child = column;
  return new kit::Container(panel);
}

TEST_F(KitTest, ContactSheetOfEveryControlInBothThemes) {
  QList<QImage> halves;
  for (Brightness b : {Brightness::light, Brightness::dark}) {
    // Set before sheet() is called, because the controls pick up their colours as they are built.
    useTheme(b);
    std::unique_ptr<QWidget> w(sheet(b == Brightness::light ? QStringLiteral("浅色主题") : QStringLiteral("深色主题")));
    // This picture is replaced below; the call matters for laying the sheet out at 720 by 660
    // before the wait.
    QImage img = kit_test::grabAt(w.get(), QSize(720, 660));
    // The condition never holds, so the wait runs its full 200 ms and its result is of no
    // interest.
    kit_test::waitUntil([] { return false; }, 200);  // let the spinner and fades move
    img = w->grab().toImage();
    EXPECT_FALSE(img.isNull());
    halves.append(img);
  }
  // Wide enough for both halves side by side and as high as the taller one: two of 720 by 660 give
  // 1440 by 660. A new QImage has undefined pixels, hence the white fill.
  QImage out(halves[0].width() + halves[1].width(), std::max(halves[0].height(), halves[1].height()),
             QImage::Format_ARGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(0, 0, halves[0]);
  p.drawImage(halves[0].width(), 0, halves[1]);
  // Ends painting before the image is saved, as the painter would otherwise stay active on it
  // until the test returns.
  p.end();
  const QByteArray buildDir = qgetenv("LUMO_BUILD_DIR");
  // An unset or empty variable falls back to the current directory. If the folder cannot be made,
  // the save below fails and the test with it.
  const QString dir = (buildDir.isEmpty() ? QDir::currentPath() : QString::fromUtf8(buildDir)) + QStringLiteral("/artifacts");
  QDir().mkpath(dir);
  ASSERT_TRUE(out.save(dir + QStringLiteral("/kit_contact_sheet.png")));
  // The two halves differ: the dark theme really is dark.
  EXPECT_LT(halves[1].pixelColor(5, 5).lightness(), 80);
  // The point (5, 5) lies within the 16-pixel margin, so it shows the panel's background and not a
  // control. Lightness runs from 0 to 255, and the wide gap between 80 and 200 leaves room to
  // adjust either theme's colours.
  EXPECT_GT(halves[0].pixelColor(5, 5).lightness(), 200);
}

}  // namespace
