#pragma once

// The overlay of the now-playing cover: the video surface (revealed from a
// 3:1 band to 16:9 while the video shows), the seek block on a frosted
// panel, and buttons that fade in while the pointer is over the cover: the
// scrape page, the enlarge button (the full-screen view while the video
// shows, else the lyric page) and, for Bilibili tracks, the video toggle.
//
// The frosted panel blurs the current cover; the blurred picture is made
// once per cover and size and kept.
//
// UI thread only.

#include "database/records.h"

#include <QImage>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class PlaySeekWidget;
class VideoWidget;
namespace kit {
class Button;
}

namespace playop_widget {
// Height over width of the video area at reveal r: 3:1 hidden, 16:9 shown.
double videoAspect(double r);
}  // namespace playop_widget

class PlayOpWidget : public QWidget {
  Q_OBJECT
 public:
  explicit PlayOpWidget(QWidget* parent = nullptr);

  double reveal() const { return reveal_; }
  double hover() const { return hover_; }
  PlaySeekWidget* seek() const { return seek_; }
  kit::Button* scrapeButton() const { return scrape_; }
  kit::Button* enlargeButton() const { return enlarge_; }
  // Null unless the current track is a Bilibili track.
  kit::Button* videoButton() const { return videoButton_; }
  // Null while the reveal stands at 0.
  VideoWidget* video() const;
  QRectF videoArea() const;
  QRectF panelRect() const;
  // How many times the blurred backdrop was computed (the cache's test).
  int blurCount() const { return blurCount_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  void layoutChildren();
  void takeTrack(const Audio& track);
  void rebuildVideoButton();
  void runReveal();
  void applyHover();
  void runHover(double target);
  const QImage& blurred();
  void tellSeekItsBackdrop();

  PlaySeekWidget* seek_;
  kit::Button *scrape_, *enlarge_, *videoButton_ = nullptr;
  QPointer<QWidget> video_;  // a VideoWidget
  double reveal_ = 0, hover_ = 0;
  QVariantAnimation revealAnimation_, hoverAnimation_;
  Audio track_;
  QImage cover_;
  QImage blurred_;
  QString blurredKey_;
  int blurCount_ = 0;
  QString seekBackdropKey_;
};
