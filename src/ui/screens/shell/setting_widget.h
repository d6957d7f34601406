#pragma once

// The right end of the top bar: a volume slider that opens while the pointer
// rests on the volume button, the volume / mute button (which also takes
// wheel steps), the settings button and the maker's avatar.
//
// Everything goes through `Volume` (playback/volume.h). The slider opens and
// closes only through `Volume::shown`, set by the keyed "hideVolume" debounce
// of the pointer's hover, so a quick pass over the button opens nothing. It
// stays open while the pointer is over the button or the open slider, or a
// drag of the slider runs, so the pointer can go from the button to the
// slider and drag it.
//
// UI thread only.

#include <QVariantAnimation>
#include <QWidget>

class SeekSlider;
namespace kit {
class Button;
}

namespace setting_widget {
// How a wheel event over the volume button steps: wheel turned up (Qt's
// positive vertical angle) raises, anything else lowers, horizontal-only
// scrolling included.
bool wheelRaises(const QPoint& angleDelta);
}  // namespace setting_widget

class SettingWidget : public QWidget {
  Q_OBJECT
 public:
  explicit SettingWidget(QWidget* parent = nullptr);

  kit::Button* volumeButton() const { return volume_; }
  kit::Button* settingsButton() const { return settings_; }
  QWidget* avatar() const { return avatar_; }
  QWidget* sliderGroup() const { return group_; }
  SeekSlider* slider() const { return slider_; }
  // The volume icon now shown.
  QString volumeIcon() const { return icon_; }
  double openValue() const { return value_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void run(bool open);
  void followPointer();

  QWidget* group_;
  SeekSlider* slider_;
  kit::Button* volume_;
  kit::Button* settings_;
  QWidget* avatar_;
  QWidget* iconView_;
  QString icon_;
  double value_ = 0;
  bool overButton_ = false;
  bool overSlider_ = false;
  QVariantAnimation controller_;
};
