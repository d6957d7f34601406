/*
 * Draws one video as a card and turns pointer input into playing, dragging or opening it. The
 * constructor builds the cover, bar, title and play button from the item, and resizeEvent places
 * them and sets their stacking. Cover, bar and title let the mouse through, so a press on them
 * reaches the card and ends in open(), while the play button handles its own clicks and
 * eventFilter watches it for drags. The button stays in place and changes only its opacity, which
 * enter and leave drive through fadePlay.
 */
#include "ui/screens/bilibili/bilibili_widget.h"

#include "foundation/log.h"
#include "foundation/storage.h"
#include "library/bilibili_play.h"
#include "ui/kit/control_kit/animation.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/text.h"
#include "ui/kit/text_styles.h"
#include "ui/kit/theme.h"
#include "ui/shared/track_payload.h"
#include "ui/screens/tracks/track_tile.h"
#include "ui/shared/routers/router.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"
#include "ui/shared/supply/track_summary.h"

#include "foundation/language.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace bilibili_card {

// QString::number ignores the locale, so counts up to 10000, negative ones included, come out as
// plain digits; the locale shapes only the larger figures.
QString formatNum(qint64 count, const QLocale& locale) {
  if (count <= 10000) return QString::number(count);
  QLocale figures = locale;
  // Set on a copy, as the caller's locale is const. Large figures stay in one piece: 1234567890 in
  // Chinese reads 123456.8万.
  figures.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
  const auto shown = [&figures](double value) { return figures.toString(value, 'f', 1); };
  // Chinese counts in ten thousands ("12.3万"), English in thousands,
  // millions and billions ("123.5K", "2.5M"): the next unit once the
  // rounded figure would reach a thousand of this one.
  if (locale.language() == QLocale::Chinese) return shown(double(count) / 10000) + QStringLiteral("万");
  struct Unit {
    double size;
    char suffix;
  };
  constexpr Unit units[] = {{1e3, 'K'}, {1e6, 'M'}, {1e9, 'B'}};
  for (const Unit& unit : units) {
    // Rounded to one decimal before the comparison, so that the figure as shown picks the unit:
    // 999940 gives 999.9 and stays in K, while 999960 rounds to 1000 and moves on to 1.0M.
    const double value = std::round(double(count) / unit.size * 10) / 10;
    // B takes whatever is left, so figures past a thousand of it simply grow: 1234560000000
    // becomes 1234.6B.
    if (value < 1000 || unit.suffix == 'B') return shown(value) + QLatin1Char(unit.suffix);
  }
  return QString::number(count);
}

QString formatNum(qint64 count) { return formatNum(count, language::localeFor(language::current())); }

}  // namespace bilibili_card

namespace {

using namespace bilibili_card;

// The bar over the cover's bottom edge: white on a shade that darkens
// downwards, so the figures stay readable on any picture.
class PlayBar : public QWidget {
 public:
  PlayBar(QString plays, QString length, double radius, QWidget* parent)
      : QWidget(parent), plays_(plays), length_(length), radius_(radius) {
    setObjectName(QStringLiteral("videoBar"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  const QString& plays() const { return plays_; }
  const QString& length() const { return length_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, int(0.78 * 255)));
    // The cover's rounded bottom corners show through the bar's own.
    QPainterPath shape;
    const QRectF r(rect());
    // The reach of the curves, at most half the height, so that a large radius cannot bend the
    // sides above the bar's middle: radius 20 in a bar 28 high gives 14.
    const double k = std::min(radius_, r.height() / 2);
    // Only the lower corners are curved; the top edge lies within the picture and stays square.
    shape.moveTo(r.topLeft());
    shape.lineTo(r.topRight());
    shape.lineTo(r.right(), r.bottom() - k);
    shape.quadTo(r.bottomRight(), QPointF(r.right() - k, r.bottom()));
    shape.lineTo(r.left() + k, r.bottom());
    shape.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - k));
    shape.closeSubpath();
    p.fillPath(shape, shade);
    const double icon = 16;
    const QRectF iconBox(8, (height() - icon) / 2, icon, icon);
    p.drawImage(iconBox, icons::render(QStringLiteral("play_circle"), icon, Qt::white, devicePixelRatioF()));
    p.setFont(Typography::regular().withSize(12).font());
    p.setPen(Qt::white);
    const QFontMetricsF metrics(p.font());
    // The length is measured first and keeps its full width at the right; the play count gets what
    // remains and is elided there.
    const double lengthWidth = metrics.horizontalAdvance(length_);
    const QRectF lengthBox(width() - 8 - lengthWidth, 0, lengthWidth, height());
    p.drawText(lengthBox, Qt::AlignRight | Qt::AlignVCenter, length_);
    // In a bar 200 wide with a length text of 30, that text starts at 162 and the icon ends at 24,
    // so the count gets 162 - 8 - 24 - 4 = 126, from x 28. The floor of 0 covers a bar too narrow
    // for both.
    const QRectF playsBox(iconBox.right() + 4, 0, std::max(0.0, lengthBox.left() - 8 - iconBox.right() - 4), height());
    p.drawText(playsBox, Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(plays_, Qt::ElideRight, playsBox.width()));
  }

 private:
  QString plays_, length_;
  double radius_;
};

// The item is taken by value so that it lives in the coroutine and not with the click that started
// it. Nobody awaits the returned task, so a failure has to be caught and logged here.
QCoro::Task<> play(bilibili_service::BilibiliItem item) {
  try {
    auto playing = library::playBilibili(item);
    co_await std::move(playing);
  } catch (const std::exception& error) {
    // The queue stays as it was; the card shows nothing more.
    Log::e(QStringLiteral("Playing the video %1 failed: %2").arg(item.bvid, QString::fromUtf8(error.what())));
  }
}

}  // namespace

BilibiliWidget::BilibiliWidget(bilibili_service::BilibiliItem item, QWidget* parent)
    : QWidget(parent), item_(std::move(item)) {
  setObjectName(QStringLiteral("BilibiliWidget"));
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);

  supply::ImageOptions imageOptions;
  imageOptions.useEffect = false;
  // Cover and bar share this radius so that their lower corners coincide: a provider value of 15
  // gives 11, and values below 4 give 0.
  const double radius = std::max(0.0, radiusWidtProvider().read() - 4);
  auto* image = supply::buildImage(item_.pic, std::nullopt, radius, imageOptions);
  image->setObjectName(QStringLiteral("videoCover"));
  cover_ = supply::buildHero(image, QString::number(item_.aid));
  cover_->setParent(this);
  // The card takes the taps: the cover is only a picture here.
  cover_->setAttribute(Qt::WA_TransparentForMouseEvents);
  image->setAttribute(Qt::WA_TransparentForMouseEvents);

  bar_ = new PlayBar(formatNum(item_.play), minuteString(int(item_.duration.count())), radius, this);

  const kit::IconButtonOptions bare{std::nullopt, QMarginsF(0, 0, 0, 0), std::nullopt, std::nullopt};
  // The handler holds its own copy of the item, so playback once started does not depend on the
  // card.
  play_ = kit::Button::icono(Icons::playArrowRounded, [item = item_] { play(item); }, bare);
  play_->setObjectName(QStringLiteral("videoPlay"));
  play_->setParent(this);
  play_->setFixedSize(kPlaySize, kPlaySize);
  // Lets the card see the button's mouse events, which would otherwise stay with the button, and
  // tell a drag from a click.
  play_->installEventFilter(this);
  // The button owns the effect once it is set, so playOpacity_ is valid only as long as play_ is.
  // The effect hides the button in painting alone: at 0 it still takes clicks and drags.
  playOpacity_ = new QGraphicsOpacityEffect(play_);
  playOpacity_->setOpacity(0);
  play_->setGraphicsEffect(playOpacity_);
  fade_.setStartValue(0.0);
  fade_.setEndValue(1.0);
  connect(&fade_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { playOpacity_->setOpacity(v.toDouble()); });

  TextFields f;
  f.text = item_.title;
  f.style = TextStyles::collectTitle().withColor(Theme::scheme().onSurface);
  f.maxLines = 2;
  f.overflow = TextOverflow::ellipsis;
  title_ = new kit::Text(f, this);
  title_->setObjectName(QStringLiteral("videoTitle"));
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The style holds a colour, not a link to the theme, so it is made again on each theme change.
  // With title_ as context the connection ends with the title.
  connect(&Theme::instance(), &Theme::changed, title_, [this] {
    title_->setStyle(TextStyles::collectTitle().withColor(Theme::scheme().onSurface));
  });
}

double BilibiliWidget::playOpacity() const { return playOpacity_->opacity(); }

// The title box keeps its height and the cover takes the rest: a card 200 high gets a cover of 154
// with the bar from 126 to 154. Below 46 the cover has height 0 and the bar's top is held at 0.
void BilibiliWidget::resizeEvent(QResizeEvent*) {
  const int coverHeight = std::max(0, height() - kTitleHeight);
  cover_->setGeometry(0, 0, width(), coverHeight);
  bar_->setGeometry(0, std::max(0, coverHeight - kBarHeight), width(), kBarHeight);
  play_->move((width() - kPlaySize) / 2, kPlayTop);
  title_->setGeometry(0, coverHeight, width(), kTitleHeight);
  // The order counts: the bar goes over the cover, then the button over both, so that the button
  // is drawn whole where a low cover brings the bar into its band from 48 to 84.
  bar_->raise();
  play_->raise();
}

// Starts from the opacity shown now, so a pointer that leaves in mid-fade turns the fade round
// without a jump.
void BilibiliWidget::fadePlay(bool in) {
  const double target = in ? 1.0 : 0.0;
  // Stopped before either branch: a run still going would write over an opacity set at once.
  fade_.stop();
  const int ms = currentDurationValue();
  if (ms <= 0) {
    playOpacity_->setOpacity(target);
    return;
  }
  fade_.setStartValue(playOpacity_->opacity());
  fade_.setEndValue(target);
  fade_.setDuration(ms);
  fade_.start();
}

void BilibiliWidget::enterEvent(QEnterEvent*) { fadePlay(true); }
void BilibiliWidget::leaveEvent(QEvent*) { fadePlay(false); }

// Each press rewrites the flag, so a right press during a left one calls the tap off. Accepting
// the event keeps it from the parent widget and brings the release here.
void BilibiliWidget::mousePressEvent(QMouseEvent* e) {
  pressed_ = e->button() == Qt::LeftButton;
  e->accept();
}

// A tap acts on release, and only inside the card.
void BilibiliWidget::mouseReleaseEvent(QMouseEvent* e) {
  const bool tapped = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
  pressed_ = false;
  if (tapped) open();
}

// The video is stored before the route changes, since the page's factory passes on only the
// route's name.
void BilibiliWidget::open() {
  bilibili_service::bilibiliProvider().set(item_);
  router().go(QStringLiteral("bilibili_ablum_detail"));
}

// Passes on the task and not its result, so nothing here waits for an answer; each call asks for
// the parts again.
std::shared_ptr<TrackPayload> BilibiliWidget::dragPayload() const {
  auto parts = bilibili_service::getBilibiliItems(item_);
  return TrackPayload::fromTask(std::move(parts));
}

// Presses and releases are only noted and go on to the button, so a plain click still plays. The
// one event consumed is the move that begins a drag.
bool BilibiliWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != play_) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress) {
    auto* e = static_cast<QMouseEvent*>(event);
    dragPressed_ = e->button() == Qt::LeftButton;
    pressAt_ = e->position().toPoint();
  } else if (event->type() == QEvent::MouseButtonRelease) {
    dragPressed_ = false;
  } else if (event->type() == QEvent::MouseMove && dragPressed_) {
    auto* e = static_cast<QMouseEvent*>(event);
    if (track_tile::dragBegins(e, pressAt_)) {
      // Cleared before the drag starts, so that further moves of the same press cannot start a
      // second one.
      dragPressed_ = false;
      // The parts are asked for here, at the drag's start, never at a build.
      const double pw = ::playWidth();
      track_tile::startDrag(play_, dragPayload(), dragWidget(item_.title, item_.pic, 0),
                            QPoint(int(pw / 2 - 10), 10));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
