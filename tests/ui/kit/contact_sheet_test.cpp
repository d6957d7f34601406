// Draws every kit control in the light and the dark theme into one picture
// (build/.../artifacts/kit_contact_sheet.png) for a reviewer to look at.

#include "ui/shared/widgets/dir_widget.h"
#include "ui/shared/widgets/draggable_scrollbar.h"
#include "ui/shared/widgets/list_view.h"
#include "ui/shared/widgets/popup_menu.h"
#include "ui/kit/control_kit/assets.h"
#include "ui/kit/material/color_wheel.h"
#include "ui/kit/material/menu.h"
#include "ui/kit/material/radio.h"
#include "ui/kit/material/switch.h"
#include "ui/kit/material/animate_count.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/card.h"
#include "ui/kit/material/container.h"
#include "ui/kit/material/icon_button.h"
#include "ui/shared/widgets/play_button.h"
#include "ui/kit/material/image.h"
#include "ui/kit/material/progress_bar.h"
#include "ui/kit/material/text.h"
#include "kit_fixture.h"
#include "ui/shared/supply/supply.h"
#include "ui/kit/text_styles.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>

namespace {

using kit_test::KitTest;

// Lays the widgets side by side in the order given. Adding them to the layout makes them children
// of w, so deleting w deletes them too. The trailing stretch takes the spare width, so the
// controls are not pulled apart to fill the sheet.
QWidget* row(std::initializer_list<QWidget*> items) {
  auto* w = new QWidget;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(12);
  for (QWidget* i : items) l->addWidget(i, 0, Qt::AlignVCenter);
  l->addStretch();
  return w;
}

// Builds one sheet from top to bottom. Colours are read from Theme::scheme() while the controls
// are made, so the theme must be set before the call. The result has no parent, and the caller has
// to delete it.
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
  // A handler that does nothing still counts as set. The button called disabled differs by leaving
  // onChoose unset.
  withIcon.onChoose = [] {};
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
    // This has to precede the listing: a resource path that is not registered lists as empty, the
    // loop would then add no icons, and no check in the test would notice.
    assets::ensureRegistered();
    for (const QString& file : QDir(QStringLiteral(":/assets/icons")).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name)) {
      ImageFields f;
      // Drops the four characters of the extension, so search.svg becomes search.
      f.icon = file.chopped(4);
      f.width = 16;
      f.color = Theme::scheme().onSurface;
      grid->addWidget(new kit::Image(f));
    }
    grid->addStretch();
    l->addWidget(icons);
  }
  kit::IconButtonOptions pink;
  pink.color = QColor(0xFFE91E63);
  l->addWidget(row({kit::Button::icono(Icons::search, [] {}), kit::Button::icono(Icons::favorite, [] {}, pink),
                    kit::Button::icono(Icons::settings, [] {}), kit::tabButton(Icons::home, [] {}, Theme::scheme().primary),
                    kit::playButton(Icons::skipPrevious, [] {}), new PlayButton,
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
  l->addWidget(row({new kit::Container(plain), new kit::Container(effect), card,
                    supply::buildImage(std::nullopt, 56, 8), supply::buildImage(QString(), 56, 28, flat),
                    kit::Image::avatar(QStringLiteral("assets/system/logo.png"), logo)}));

  ListTileFields tile;
  ImageFields lead;
  lead.icon = Icons::musicNote;
  tile.leading = new kit::Image(lead);
  // The tags belong to the title, and the words between them say "not bold". Bold type here in the
  // picture means the text was read as markup.
  tile.title = new kit::Text(QStringLiteral("晴天 <b>不是粗体</b>"));
  tile.subtitle = new kit::Text(QStringLiteral("周杰伦 · 叶惠美"));
  ImageFields trail;
  trail.icon = Icons::moreHoriz;
  tile.trailing = new kit::Image(trail);
  tile.onTap = [] {};
  // The copy also takes over the four child widget pointers. Each is replaced below, because a
  // widget has only one parent and a shared one would leave the first tile for the second. The
  // onTap handler is kept from the copy.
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
  // The column's 16 px margins leave at most 728 of the sheet's 760 px, too little for this text,
  // so its single line has to be cut.
  TextFields longText;
  longText.text = QStringLiteral("一行放不下的很长很长很长很长很长很长很长很长很长的标题会被省略号截断，后面还有很长很长很长很长很长很长很长很长的一段文字");
  longText.maxLines = 1;
  longText.overflow = TextOverflow::ellipsis;
  l->addWidget(new kit::Text(longText));

  // Switches (off, on, with a thumb icon, disabled), the radio row, the colour
  // wheel and the two menu buttons.
  SwitchFields withThumbIcon;
  withThumbIcon.value = true;
  withThumbIcon.onChanged = [](bool) {};
  withThumbIcon.thumbIcon = Icons::add;
  SwitchFields disabledSwitch;
  auto* radios = new kit::RadioList(kit::RadioList::Fields{0, 3, {QStringLiteral("全部"), QStringLiteral("本地"), QStringLiteral("网络")}, {}});
  radios->setFixedWidth(200);
  auto* wheel = new kit::ColorWheel;
  wheel->setFixedSize(40, 40);
  auto* dropdown = kit::Button::dropdown({QStringLiteral("6"), QStringLiteral("12"), QStringLiteral("24")}, 1, {}, 6, 6);
  dropdown->setFixedSize(96, 32);
  const QList<QColor> swatches = {QColor(0xFF2196F3), QColor(0xFF9C27B0), QColor(0xFFF44336)};
  auto* split = kit::Button::split(swatches, {}, 0, [] { return QList<kit::PopupMenuItem>{}; }, {}, 6);
  split->setFixedSize(72, 32);
  l->addWidget(row({new kit::Switch(false, [](bool) {}), new kit::Switch(true, [](bool) {}), new kit::Switch(withThumbIcon),
                    new kit::Switch(disabledSwitch), radios, wheel, dropdown, split}));

  // Folder and file tiles beside a list with its A-Z column, and a track menu.
  auto* model = new RecordListModel<QString>([](const QString& s) { return s; }, column);
  model->setRows({QStringLiteral("晴天"), QStringLiteral("七里香"), QStringLiteral("稻香"), QStringLiteral("夜曲"),
                  QStringLiteral("青花瓷"), QStringLiteral("告白气球"), QStringLiteral("简单爱"), QStringLiteral("听妈妈的话")});
  auto* list = new RowListView;
  list->setModel(model);
  list->setItemDelegate(new TitleRowDelegate({}, [](const QModelIndex&) { return QStringLiteral("周杰伦"); }, 48, list));
  // The test finds this widget by type alone, so a second DraggableScrollbar on the sheet could be
  // picked up in its place.
  auto* azBar = new DraggableScrollbar(list, Theme::scheme().primary, [](double, double f) { return letterForFraction(f); });
  azBar->setFixedSize(260, 200);
  auto* anchor = new kit::Text(QStringLiteral("右键菜单的锚点"));
  // The test looks the anchor up by this name, so both places must change together.
  anchor->setObjectName(QStringLiteral("menuAnchor"));
  anchor->setFixedSize(300, 24);
  auto* anchorColumn = new QWidget;
  auto* ac = new QVBoxLayout(anchorColumn);
  ac->setContentsMargins(0, 0, 0, 0);
  ac->addWidget(anchor);
  // Pushes the anchor to the top of its 200 px column. With the anchor 24 px high, 176 px stay
  // free beneath it.
  ac->addStretch();
  anchorColumn->setFixedHeight(200);
  l->addWidget(row({new DirWidget(QStringLiteral("华语流行"), QStringLiteral("/music/华语流行")),
                    new DirWidget(QStringLiteral("一个名字很长很长很长很长的文件夹"), QString()),
                    new FileWidget(QStringLiteral("晴天.flac")), azBar, anchorColumn}));
  l->addStretch();

  ContainerFields panel;
  panel.child = column;
  return new kit::Container(panel);
}

// Each pass sets a theme, builds a sheet, puts the scrollbar and the menu into their open states
// and keeps one picture. The pictures are joined and saved after both passes.
TEST_F(KitTest, ContactSheetOfEveryControlInBothThemes) {
  QList<QImage> halves;
  for (Brightness b : {Brightness::light, Brightness::dark}) {
    useTheme(b);
    std::unique_ptr<QWidget> w(sheet(b == Brightness::light ? QStringLiteral("浅色主题") : QStringLiteral("深色主题")));
    // This picture is replaced by the later grab, which also shows the drag and the menu.
    QImage img = kit_test::grabAt(w.get(), QSize(760, 980));
    // The A-Z column with a chosen letter, and an open track menu.
    auto* azBar = w->findChild<DraggableScrollbar*>();
    // The drag is begun but not ended, so it is still under way when the picture is taken.
    azBar->dragStart();
    azBar->dragUpdate(79);
    azBar->dragUpdate(0);
    QWidget* anchor = w->findChild<QWidget*>(QStringLiteral("menuAnchor"));
    QList<kit::PopupMenuItem> entries{
        popup_menu::dropdownMenuEntry(anchor, 1, Icons::playArrowRounded, QStringLiteral("播放"), {}),
        popup_menu::dropdownMenuEntry(anchor, 2, Icons::favoriteBorder, QStringLiteral("我喜欢"), {}),
        popup_menu::dropdownHoverEntry(anchor, 3, {}),
        popup_menu::dropdownMenuEntry(anchor, 4, Icons::deleteForever, QStringLiteral("删除"), {})};
    // Jumps to the end of the menu's opening, so the picture does not catch it half open.
    popup_menu::showPopupMenu(anchor, entries, {})->finishAnimation();
    // The result is not checked: after two seconds the test goes on, and the column may then be
    // only partly visible in the picture.
    kit_test::waitUntil([&] { return azBar->thumbVisibility() == 1.0; }, 2000);
    kit_test::waitUntil([] { return false; }, 200);  // let the spinner and fades move
    // A grab draws w and its child widgets, so a menu opened as a window of its own would not
    // appear.
    img = w->grab().toImage();
    EXPECT_FALSE(img.isNull());
    halves.append(img);
  }
  // Two halves of 760 x 980 pixels give a picture of 1520 x 980.
  QImage out(halves[0].width() + halves[1].width(), std::max(halves[0].height(), halves[1].height()),
             QImage::Format_ARGB32);
  // A new QImage holds uninitialised pixels, and a shorter half would leave some of them
  // uncovered.
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(0, 0, halves[0]);
  p.drawImage(halves[0].width(), 0, halves[1]);
  // The painter stays in scope until the test ends, so it is closed here before the image is
  // saved.
  p.end();
  // An unset variable reads as empty, and the artifacts folder then goes under the current
  // directory.
  const QByteArray buildDir = qgetenv("LUMO_BUILD_DIR");
  const QString dir = (buildDir.isEmpty() ? QDir::currentPath() : QString::fromUtf8(buildDir)) + QStringLiteral("/artifacts");
  QDir().mkpath(dir);
  // Saving comes before the lightness checks, so the picture is there to look at even when they
  // fail.
  ASSERT_TRUE(out.save(dir + QStringLiteral("/kit_contact_sheet.png")));
  // The two halves differ: the dark theme really is dark.
  EXPECT_LT(halves[1].pixelColor(5, 5).lightness(), 80);
  // Pixel (5, 5) lies within the column's 16 px margin, so both checks read the panel's background
  // and not a control. Lightness runs from 0 to 255.
  EXPECT_GT(halves[0].pixelColor(5, 5).lightness(), 200);
}

}  // namespace
