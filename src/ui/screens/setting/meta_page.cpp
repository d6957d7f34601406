/*
 * Shows the folder list kept by `localPathsProvider` and sends each user action back to its
 * notifier. `folderList` runs inside a `Consumer` and watches the provider, while the rest of the
 * page is built once in the constructor. The rows from `pathWidget` hold no list state: they
 * report through callbacks that carry the row's index. The lower half lays out a chip for each
 * source name and has a button that switches `settingProvider` to the plugin category.
 */
#include "ui/screens/setting/meta_page.h"

#include "ui/shared/state/setting_state.h"

#include "foundation/storage.h"
#include "ui/kit/theme.h"
#include "ui/shared/widgets/consumer.h"
#include "ui/shared/widgets/size_ex.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/switch.h"
#include "ui/kit/material/text.h"
#include "ui/screens/shell/desktop.h"
#include "ui/screens/setting/setting_components.h"
#include "ui/platform/folder_chooser.h"
#include "platform/url_opener.h"
#include "library/audio_service.h"
#include "ui/shared/supply/radius.h"
#include "ui/kit/text_styles.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The name field: one line, centred, outlined in the card tint.
QWidget* nameField(const QString& name, std::function<void(const QString&)> onRename) {
  // Without a fill function the box paints only its outline, so the page shows through behind the
  // name. The radius is read once, when the field is built.
  auto* box = new setting::ThemedBox({}, luRadius() - 4);
  box->setBorder(&setting::secondaryContainer, 1);
  box->setObjectName(QStringLiteral("nameBox"));
  auto* edit = new QLineEdit(name);
  edit->setObjectName(QStringLiteral("nameField"));
  edit->setFrame(false);
  edit->setAlignment(Qt::AlignCenter);
  edit->setFont(TextStyles::musicBar().font());
  edit->setPlaceholderText(QCoreApplication::translate("Settings", "重命名"));
  edit->setAttribute(Qt::WA_MacShowFocusRect, false);
  // A line edit draws with its palette, not with the scheme, so a repaint alone would keep the old
  // text colour. The palette is set once now and again on each theme change; with `edit` as the
  // context object the connection ends with the field.
  auto paintEdit = [edit] {
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Theme::scheme().onSurface);
    pal.setColor(QPalette::PlaceholderText, QColor(158, 158, 158));
    edit->setPalette(pal);
  };
  paintEdit();
  QObject::connect(&Theme::instance(), &Theme::changed, edit, paintEdit);
  // Only Enter reports the name. Text typed and then left stays in the field without reaching
  // `onRename`.
  QObject::connect(edit, &QLineEdit::returnPressed, edit, [edit, onRename] { onRename(edit->text()); });
  box->setChild(edit, QMargins(8, 0, 8, 0));
  // The 4 px margins come out of the 42, which leaves the outlined box 130 by 34.
  return setting::sizedBox(box, 130, 42, QMargins(0, 4, 0, 4));
}

// The stretch between the title and `trailing` pushes those widgets to the right edge in list
// order. The row adds no spacing, so callers pass spacers such as `SizeEx::hSpace(16)` as entries
// of their own.
QWidget* titleRow(const QString& title, const QList<QWidget*>& trailing) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(new kit::Text(title, TextStyles::searchTitle()));
  layout->addStretch(1);
  for (QWidget* w : trailing) layout->addWidget(w, 0, Qt::AlignVCenter);
  return row;
}

// Builds all the rows anew from the list it watches. The callbacks capture the position `i`, not
// the folder, so they fit only the list that was read for this build; rows must not outlive a
// change of the order or the number of entries.
QWidget* folderList(lumo::Ref& ref) {
  const QList<AudioPath> paths = ref.watch(localPathsProvider());
  auto* rows = new QWidget;
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  QLineEdit* first = nullptr;
  for (int i = 0; i < paths.size(); ++i) {
    QWidget* row = pathWidget(
        paths[i], [i] { localPathsProvider().notifier().toggle(i); },
        [i](const QString& name) { localPathsProvider().notifier().rename(i, name); },
        [i] { localPathsProvider().notifier().deleteAt(i); });
    row->setObjectName(QStringLiteral("pathRow_%1").arg(i));
    // The row's one line edit is the name field inside `pathWidget`, found by type.
    if (!first) first = row->findChild<QLineEdit*>();
    column->addWidget(row);
  }
  column->addStretch(1);
  // The first name field takes the keyboard when the list shows.
  if (first) QMetaObject::invokeMethod(first, [first] { first->setFocus(); }, Qt::QueuedConnection);
  return rows;
}

}  // namespace

QStringList MetaPage::sourceNames() {
  return {QCoreApplication::translate("Settings", "QQ音乐"),
          QCoreApplication::translate("Settings", "网易云音乐"),
          QCoreApplication::translate("Settings", "酷狗音乐"),
          QCoreApplication::translate("Settings", "哔哩哔哩"),
          QStringLiteral("Alist"),
          QStringLiteral("WebDAV"),
          QCoreApplication::translate("Settings", "百度网盘"),
          QCoreApplication::translate("Settings", "阿里云盘"),
          QCoreApplication::translate("Settings", "123网盘"),
          QCoreApplication::translate("Settings", "夸克网盘"),
          QStringLiteral("Jellyfin"),
          QStringLiteral("Navidrome"),
          QStringLiteral("Emby"),
          QStringLiteral("Subsonic")};
}

// Everything is read from `entry` while building, so a row shows a later change only when it is
// built again. `onRename` gets the new text; the other two callbacks carry no value.
QWidget* pathWidget(const AudioPath& entry, std::function<void()> onToggle,
                    std::function<void(const QString&)> onRename, std::function<void()> onDelete) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // A copy for the click handler, which runs long after the reference `entry` may have ended.
  const QString path = entry.path;
  auto* link = kit::Button::link(path, [path] { platform::openFolder(path); }, luRadius() / 4);
  link->setObjectName(QStringLiteral("pathLink"));
  layout->addWidget(link, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  layout->addWidget(nameField(entry.name, std::move(onRename)));
  SwitchFields sf;
  sf.value = entry.show;
  sf.thumbIcon = entry.show ? Icons::visibility : Icons::visibilityOff;
  // The switch's new value is dropped: the owner of the list flips the stored flag itself.
  sf.onChanged = [onToggle](bool) { onToggle(); };
  auto* show = new kit::Switch(sf);
  show->setScale(0.9);
  show->setObjectName(QStringLiteral("showSwitch"));
  layout->addWidget(show, 0, Qt::AlignVCenter);
  layout->addWidget(SizeEx::hSpace(8));
  auto* remove = kit::Button::icono(Icons::deleteForever, std::move(onDelete));
  remove->setObjectName(QStringLiteral("deleteButton"));
  layout->addWidget(remove, 0, Qt::AlignVCenter);
  return row;
}

// The object name contains the shown text, so for translated sources it changes with the interface
// language.
QWidget* MetaButton(const QString& text, std::function<void()> onTap) {
  ButtonFields f;
  f.type = ButtonType::simple;
  f.align = ButtonAlign::left;
  f.gap = 4;
  f.text = text;
  f.style = TextStyles::musicBar();
  f.radius = luRadius() / 2;
  f.onChoose = std::move(onTap);
  auto* b = new kit::Button(std::move(f));
  b->setObjectName(QStringLiteral("chip:") + text);
  return b;
}

MetaPage::MetaPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MetaPage"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* scan = setting::simpleButton(
      QCoreApplication::translate("Settings", "生成歌单"),
      [] {
        // The list is read at the click, so folders added since the page was built are included,
        // and so are those whose `show` is off. With no folders, no scan starts.
        QStringList folders;
        for (const AudioPath& p : localPathsProvider().read()) folders.append(p.path);
        if (!folders.isEmpty()) audio_service::scanTracklistItems(folders);
      },
      QStringLiteral("scanButton"));
  auto* add = kit::Button::icono(Icons::addBox, [this] {
    // An empty result from the chooser leaves the list as it is. `window()` is evaluated at the
    // click, when the page already sits in its real window.
    if (const auto folder = platform::chooseFolder(window())) localPathsProvider().notifier().add(*folder);
  });
  add->setObjectName(QStringLiteral("addButton"));
  column->addWidget(titleRow(QCoreApplication::translate("Settings", "本地音源"), {scan, SizeEx::hSpace(16), add}));
  column->addWidget(SizeEx::vSpace(8));

  auto* list = setting::clearScrollArea(new Consumer(&folderList));
  list->setObjectName(QStringLiteral("folderBox"));
  // A fixed height gives the folders a scroll area of their own inside the scrolling page, so a
  // long list doesn't push the plugin sources down.
  list->setFixedHeight(qRound(playWidth() / 2));
  column->addWidget(list);
  column->addWidget(SizeEx::vSpace(24));

  auto* manage = setting::simpleButton(
      QCoreApplication::translate("Settings", "管理"), [] { settingProvider().set(SettingType::plugin); },
      QStringLiteral("manageButton"));
  column->addWidget(titleRow(QCoreApplication::translate("Settings", "插件音源"), {manage}));
  column->addWidget(SizeEx::vSpace(8));
  auto* chips = new setting::Wrap(12);
  chips->setObjectName(QStringLiteral("sourceChips"));
  for (const QString& name : sourceNames()) chips->addWidget(MetaButton(name, [] {}));
  column->addWidget(chips);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(setting::scrollingPage(content, 0, 24));
}
