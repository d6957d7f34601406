/*
 * Turns hover, wheel, click and drag input on the volume controls into calls on the shared
 * `Volume`, and shows the state it then reports. Clicks, wheel steps and slider drags change
 * `Volume`; its provider's watch runs refresh(), which sets the icon, the slider's position and
 * the open or closed target. Hover goes through followPointer(), which asks `Volume` to show or
 * hide the slider after a 100 ms debounce. run() then animates `value_` between 0 and 1, and the
 * box's width, opacity and visibility all derive from that one number.
 */
#include "ui/screens/shell/setting_widget.h"

#include "ui/shared/routers/router.h"
#include "ui/kit/theme.h"
#include "foundation/timer.h"
#include "ui/screens/now_playing/play_seek_widget.h"
#include "ui/kit/control_kit/animation.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/paint.h"
#include "playback/volume.h"
#include "ui/shared/supply/supply.h"
#include "foundation/placeholder_covers.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QWheelEvent>

namespace setting_widget {

bool wheelRaises(const QPoint& angleDelta) { return angleDelta.y() > 0; }

}  // namespace setting_widget

namespace {

// The button's icon, swapped in place as the mute state changes.
class VolumeIcon : public QWidget {
 public:
  explicit VolumeIcon(QWidget* parent = nullptr) : QWidget(parent) {
    setFixedSize(24, 24);
    // Presses and wheel turns over the icon must reach the button around it, which has the click
    // handler and the event filter.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
  }
  void set(const IconData& icon, bool muted) {
    icon_ = icon;
    muted_ = muted;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor color = muted_ ? QColor(Qt::gray) : Theme::scheme().onSurface;
    p.drawImage(rect(), icons::render(icon_, 24, color, devicePixelRatioF()));
  }

 private:
  IconData icon_;
  bool muted_ = false;
};

// The raised box of the slider: white-ish kit container look, radius 6.
class SliderBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At the full size of 120 x 28 the painted box runs from x 1 to 111 and y 1 to 26, which
    // leaves room for the shadow inside the widget.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -9, -2);  // 8 px right margin
    // While the box opens, widths up to 12 px leave 2 px or less after the margins, too little to
    // draw.
    if (r.width() <= 2) return;
    kit::paintShadow(p, kit::shapePath(r, 6), 1, Theme::scheme().shadow);
    p.fillPath(kit::shapePath(r, 6), Theme::scheme().surface);
  }
};

lumo::Volume& volume() { return lumo::volumeProvider().notifier(); }

}  // namespace

SettingWidget::SettingWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SettingWidget"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  group_ = new SliderBox;
  group_->setObjectName(QStringLiteral("volumeSlider"));
  group_->setFixedHeight(28);
  group_->setGraphicsEffect(new QGraphicsOpacityEffect(group_));
  slider_ = new SeekSlider(group_);
  // The slider works in 0 to 1 and `Volume` in 0 to 100, so 0.35 is sent as 35. The empty first
  // argument is the step direction, which only the wheel passes.
  auto apply = [](double v) { volume().setVolume(std::nullopt, v * 100.0); };
  connect(slider_, &SeekSlider::changed, this, apply);
  connect(slider_, &SeekSlider::dragEnded, this, apply);
  // A pointer that left during the drag sends no second Leave, so the end of the drag has to ask
  // again whether the slider stays open.
  connect(slider_, &SeekSlider::dragEnded, this, [this] { followPointer(); });
  group_->installEventFilter(this);
  row->addWidget(group_, 0, Qt::AlignVCenter);

  auto* iconView = new VolumeIcon;
  iconView_ = iconView;
  ButtonFields f;
  f.type = ButtonType::simple;
  f.width = 36;
  f.height = 36;
  f.padding = QMarginsF(0, 0, 0, 0);
  f.child = iconView;
  f.onChoose = [] { volume().toggleMute(); };
  volume_ = new kit::Button(std::move(f));
  volume_->setObjectName(QStringLiteral("volumeButton"));
  volume_->installEventFilter(this);
  row->addWidget(volume_);
  row->addSpacing(16);

  ButtonFields g;
  g.type = ButtonType::simple;
  g.width = 36;
  g.height = 36;
  g.padding = QMarginsF(0, 0, 0, 0);
  g.icon = new kit::Image([] {
    ImageFields i;
    i.icon = Icons::settings;
    return i;
  }());
  g.onChoose = [] { router().go(QStringLiteral("setting")); };
  settings_ = new kit::Button(std::move(g));
  settings_->setObjectName(QStringLiteral("settingsButton"));
  row->addWidget(settings_);
  row->addSpacing(16);

  avatar_ = supply::buildImage(std::optional<QString>(QStringLiteral("assets/system/maker_avatar.png")), 42, 42,
                               {.placeholder = lumo::kSmallPlaceholderCover});
  avatar_->setObjectName(QStringLiteral("makerAvatar"));
  row->addWidget(avatar_);

  // The animation stays linear so that `value_` is plain progress; only the opacity is eased. At
  // 0.5 the box is 60 px wide and its opacity is 0.75.
  controller_.setEasingCurve(QEasingCurve::Linear);
  connect(&controller_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    value_ = v.toDouble();
    const double curved = QEasingCurve(QEasingCurve::OutQuad).valueForProgress(value_);
    static_cast<QGraphicsOpacityEffect*>(group_->graphicsEffect())->setOpacity(curved);
    group_->setFixedWidth(int(std::lround(120 * value_)));
    // A 120 px box gives a slider from x 4 to 108, inside the painted part. The lower bound of 0
    // covers the first steps, when the box is narrower than 16 px.
    slider_->setGeometry(4, 0, std::max(0, group_->width() - 16), 28);
    group_->setVisible(value_ > 0);
  });
  // The closed look is set by hand because `value_` already is 0: a first run(false) returns early
  // and no animation step would apply it.
  group_->setFixedWidth(0);
  group_->hide();

  lumo::volumeProvider().watch(this, [this](bool) { refresh(); });
  refresh();
}

// Brings the icon, slider and open state in line with `Volume`. It can run at any time and any
// number of times, since run() ignores a target already reached or under way.
void SettingWidget::refresh() {
  lumo::Volume& v = volume();
  icon_ = v.muted() ? Icons::volumeOff : Icons::volumeUp;
  static_cast<VolumeIcon*>(iconView_)->set(icon_, v.muted());
  // During a drag the pointer owns the slider: each drag step changes the volume and can lead back
  // here, and writing the value then would pull the handle away from the pointer.
  if (!slider_->isDragging()) slider_->setValue(v.displayed() / 100.0);
  run(v.shown());
}

// Starts from the present `value_`, so a change of mind halfway turns round without a jump:
// closing at 0.4 runs from 0.4 to 0. The two early returns keep repeated refreshes, such as volume
// steps while opening, from restarting the animation.
void SettingWidget::run(bool open) {
  const double target = open ? 1.0 : 0.0;
  if (controller_.state() == QAbstractAnimation::Running && controller_.endValue().toDouble() == target) return;
  if (controller_.state() != QAbstractAnimation::Running && value_ == target) return;
  controller_.stop();
  // A third of the shared duration plus 100 ms: 300 gives 200, and 0 still gives 100.
  controller_.setDuration(currentDurationValue() / 3 + 100);
  controller_.setStartValue(value_);
  controller_.setEndValue(target);
  controller_.start();
}

void SettingWidget::followPointer() {
  // Going from the button onto the slider is a Leave and an Enter at once;
  // the latest word within 100 ms wins, so neither flickers the slider.
  const bool open = overButton_ || overSlider_ || slider_->isDragging();
  // Only the finished answer is captured, not this widget, so the delayed call does not depend on
  // the widget's lifetime.
  Debouncer::call([open] { volume().showVolume(open); }, 100, QStringLiteral("hideVolume"));
}

// Hover events are only noted and still reach the button and the box; wheel events over the button
// are the ones consumed here.
bool SettingWidget::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == volume_ || watched == group_) && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
    (watched == volume_ ? overButton_ : overSlider_) = event->type() == QEvent::Enter;
    followPointer();
  }
  if (watched == volume_) {
    switch (event->type()) {
      case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        volume().setVolume(setting_widget::wheelRaises(wheel->angleDelta()));
        return true;
      }
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}
