#pragma once

// The kit's push button.
//
// One class draws every kind of ButtonType with the Material 3 look of that
// kind: elevated (`simple`), text and link, icon, filled, outlined, and the
// toggle that cross-fades between elevated and filled over 300 ms. The
// content is the `child`, or the icon and the label laid out by `align` and
// `gap` (see button_rules.h). A button without `onChoose` is disabled; it
// still shows the click cursor. Colours given in the fields hold in every
// state; the others follow the theme and the state (hover, press, disabled).

#include "ui/kit/control_kit/fields.h"

#include <QVariantAnimation>
#include <QWidget>

namespace kit {

class PopupMenuButton;
struct PopupMenuItem;

// The named options of Button::icono.
struct IconButtonOptions {
  std::optional<QColor> color{};
  std::optional<QMarginsF> padding{};
  std::optional<double> radius{};
  std::optional<double> size{};
};

class Button : public QWidget {
  Q_OBJECT
 public:
  explicit Button(ButtonFields fields, QWidget* parent = nullptr);

  static Button* icono(const IconData& icon, std::function<void()> onChoose, IconButtonOptions options = {});
  static Button* filled(const QString& text, std::function<void()> onChoose, std::optional<TextStyle> style = {},
                        std::optional<double> radius = {});
  static Button* textx(const QString& text, std::function<void()> onChoose, std::optional<double> radius = {},
                       std::optional<TextStyle> style = {});
  static Button* link(const QString& text, std::function<void()> onChoose, std::optional<double> radius = {});
  // Menu buttons (menu.h): a drop-down chooser over strings, and a colour
  // chooser whose menu is a 3-column grid of `itemBuilder`'s entries.
  static PopupMenuButton* dropdown(const QStringList& entries, int index, std::function<void(const QString&)> onSelected,
                                   double menuRadius, double buttonRadius);
  static PopupMenuButton* split(const QList<QColor>& entries, std::function<QWidget*(int)> currentItem, int index,
                                std::function<QList<PopupMenuItem>()> itemBuilder,
                                std::function<void(const QColor&)> onSelected, double menuRadius);

  const ButtonFields& fields() const { return fields_; }
  ButtonType kind() const { return fields_.type; }
  bool isDisabled() const { return !fields_.onChoose; }
  bool isHovered() const { return hovered_; }
  bool isPressed() const { return pressed_; }
  bool isSelected() const { return selected_; }  // toggle only

  // The content widget (the child, or the row/column of icon and label).
  QWidget* content() const { return content_; }
  QWidget* labelWidget() const { return label_; }
  QWidget* iconWidget() const { return icon_; }

  // The resolved style in the current state.
  QMarginsF padding() const;
  QSizeF minimumButtonSize() const;
  QColor backgroundColor() const;
  QColor foregroundColor() const;
  QColor overlayColor() const;  // already at the state's opacity; transparent when idle
  std::optional<QColor> borderColor() const;
  double elevation() const;
  QPainterPath shape() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  static constexpr int kStyleAnimationMs = 200;
  static constexpr int kToggleFadeMs = 300;

  // Simulated press for tests and keyboard activation.
  void click();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  void buildContent();
  void propagateForeground();
  bool contentExpands() const;
  QSize contentSize() const;
  QRectF buttonRect() const;  // inside the toggle's outer padding
  QColor baseBackground(ButtonType look) const;
  QColor baseForeground(ButtonType look) const;
  void stateChanged();

  ButtonFields fields_;
  QWidget* content_ = nullptr;
  QWidget* label_ = nullptr;
  QWidget* icon_ = nullptr;
  bool hovered_ = false, pressed_ = false, selected_ = false;
  double toggleMix_ = 0;  // 0 elevated .. 1 filled
  double elevation_ = 0;
  QVariantAnimation toggleFade_, elevationAnim_;
};

}  // namespace kit
