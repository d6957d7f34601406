#pragma once

// One video of the video site as a card (`BilibiliWidget`), the card of the
// search page's video section: the cover filling the card above a 46 px
// title box (the video's title, two lines), a 28 px bar over the cover's
// bottom edge with the play count and the length, and a play button 48 px
// from the cover's top that fades in while the pointer is over the card.
//
// The play button plays the video (its parts become the queue) and drags
// the video's parts; the parts are asked for only when a drag starts, so a
// page of cards sends no request until one is dragged. A tap elsewhere on
// the card makes the video `bilibiliProvider`'s and opens its page
// ("bilibili_ablum_detail").
//
// UI thread only.

#include "sources/online/bilibili_service.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QLocale>
#include <QWidget>

#include <memory>

class TrackPayload;
class QGraphicsOpacityEffect;
namespace kit {
class Button;
class Text;
}  // namespace kit

namespace bilibili_card {

// A view count as the interface's language writes it: up to 10000 the
// count itself; above, with one decimal, in Chinese in units of 10000 and
// "万" (123456 -> "12.3万"), in English in thousands, millions or billions
// (123456 -> "123.5K", 2500000 -> "2.5M").
QString formatNum(qint64 count, const QLocale& locale);
// In the language chosen now.
QString formatNum(qint64 count);

inline constexpr int kTitleHeight = 46;
inline constexpr int kBarHeight = 28;
inline constexpr int kPlayTop = 48;
inline constexpr int kPlaySize = 36;

}  // namespace bilibili_card

class BilibiliWidget : public QWidget {
  Q_OBJECT
 public:
  explicit BilibiliWidget(bilibili_service::BilibiliItem item, QWidget* parent = nullptr);

  const bilibili_service::BilibiliItem& item() const { return item_; }
  kit::Button* playButton() const { return play_; }
  QWidget* cover() const { return cover_; }
  QWidget* bar() const { return bar_; }
  kit::Text* title() const { return title_; }
  // The play button's opacity now (0 hidden .. 1 shown).
  double playOpacity() const;

  // What a drag of the play button carries: the video's parts, asked for now.
  std::shared_ptr<TrackPayload> dragPayload() const;
  // Opens the video's page (what a tap does).
  void open();

 protected:
  void resizeEvent(QResizeEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fadePlay(bool in);

  bilibili_service::BilibiliItem item_;
  QWidget* cover_;
  QWidget* bar_;
  kit::Button* play_;
  kit::Text* title_;
  QGraphicsOpacityEffect* playOpacity_;
  QVariantAnimation fade_;
  QPoint pressAt_;
  bool pressed_ = false;
  bool dragPressed_ = false;
};
