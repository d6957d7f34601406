/*
 * Puts a lyric search panel over the window from a single button and turns each search into a list
 * of result tiles. The button owns the animation: choose() starts it and then builds the panel,
 * whose follow() derives size, opacity and content visibility from each value. Closing takes the
 * way back: the panel asks the button to dismiss(), which turns the animation round and has the
 * panel removed by timer through the shared provider. Inside the panel, search() shows a loading
 * widget first and then swaps in tiles or an error, with a generation number deciding whose answer
 * still counts.
 */
#include "ui/screens/lyric/lyrics_button.h"

#include "ui/kit/retire.h"
#include "ui/shared/gestures/gesture_detector.h"
#include "ui/shared/gestures/gestures.h"
#include "ui/kit/theme.h"
#include "foundation/timer.h"
#include "ui/shared/widgets/overlay_entry.h"
#include "ui/screens/lyric/lyrics_source_tile.h"
#include "ui/kit/control_kit/animation.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/paint.h"
#include "library/lyric_views.h"
#include "playback/play_service.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"
#include "ui/kit/text_styles.h"

#include <QCoreApplication>
#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lyrics_button {

// Built on the first call and shared from then on. Holding a QPointer means that a panel destroyed
// together with its window reads as null, so showOverlay() can make a new one.
lumo::StateProvider<QPointer<QWidget>>& lyricsOverlayEntryProvider() {
  static lumo::StateProvider<QPointer<QWidget>> p{[] { return QPointer<QWidget>(); }};
  return p;
}

void removeOverlay() { overlay::removeEntry(lyricsOverlayEntryProvider()); }

// The blank is added even when a part is missing: no artist and the title "Song" give " Song", and
// a track with neither gives a single blank.
QString queryFor(const Audio& track) {
  return track.artist.value_or(QString()) + QLatin1Char(' ') + track.title.value_or(QString());
}

QString labelFor(const lumo::Lyric& lyric) {
  return lyric.kind() == lumo::Lyric::Kind::lrc ? QStringLiteral("LRC") : QCoreApplication::translate("Lyrics", "逐字");
}

// Integer division: a kit duration of 250 gives 83 + 100 = 183 ms, and a duration of 0 still
// leaves 100 ms.
int animationMs() { return currentDurationValue() / 3 + 100; }

}  // namespace lyrics_button

using lyrics_button::lyricsOverlayEntryProvider;

// ---------------------------------------------------------------------------

LyricsButton::LyricsButton(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LyricsButton"));
  ButtonFields f;
  f.type = ButtonType::simple;
  f.padding = QMarginsF(0, 0, 0, 0);
  f.text = QCoreApplication::translate("Lyrics", "词");
  // No colour of its own: the button's foreground is the scheme's primary,
  // so "词" follows a theme change.
  f.style = TextStyles::userTitle();
  f.onChoose = [this] { choose(); };
  auto* b = new kit::Button(std::move(f), this);
  b->setObjectName(QStringLiteral("lyricsButton"));
  button_ = b;
  controller_.setStartValue(0.0);
  controller_.setEndValue(1.0);
  controller_.setDuration(lyrics_button::animationMs());
}

LyricsButton::~LyricsButton() { controller_.stop(); }

QSize LyricsButton::sizeHint() const {
  constexpr int kSide = 32, kInset = 6;  // the room "词" has in the round button
  const QString text = QCoreApplication::translate("Lyrics", "词");
  // Rounded up so that a fraction of a pixel is not lost. An advance of 16 needs 16 + 12 = 28 and
  // stays at 32; an advance of 25 widens the button to 37.
  const int advance = int(std::ceil(QFontMetricsF(TextStyles::userTitle().font()).horizontalAdvance(text)));
  return {std::max(kSide, advance + 2 * kInset), kSide};
}

void LyricsButton::resizeEvent(QResizeEvent*) { button_->setGeometry(rect()); }

void LyricsButton::choose() {
  if (open_) {
    dismiss();
    return;
  }
  // The animation starts before the panel is built, because the panel's constructor reads the
  // controller's current value for its first geometry. If the controller is still shrinking, only
  // its direction turns, so growth resumes from the present width and not from zero.
  open_ = true;
  controller_.setDirection(QAbstractAnimation::Forward);
  if (controller_.state() != QAbstractAnimation::Running) controller_.start();
  showOverlay();
}

void LyricsButton::dismiss() {
  // Cleared before anything else: the panel's leave and right-click handlers test isOpen(), so
  // they do not dismiss a second time while it shrinks.
  open_ = false;
  controller_.setDirection(QAbstractAnimation::Backward);
  if (controller_.state() != QAbstractAnimation::Running) controller_.start();
  // Removed 200 ms after the dismissal, whether or not the shrinking ended.
  gestures::timers().start(lyrics_button::kRemoveAfterMs, [] { lyrics_button::removeOverlay(); });
}

void LyricsButton::showOverlay() {
  auto& provider = lyricsOverlayEntryProvider();
  if (provider.read()) return;
  QWidget* host = window();
  // Taken in global coordinates because button and panel have different parents; follow() maps it
  // back into the host's.
  const QRect rect(button_->mapToGlobal(QPoint(0, 0)), button_->size());
  auto* panel = new LyricSearchPanel(this, rect, host);
  provider.set(QPointer<QWidget>(panel));
}

// ---------------------------------------------------------------------------

LyricSearchPanel::LyricSearchPanel(LyricsButton* button, QRect buttonRect, QWidget* host)
    : QWidget(host), button_(button), buttonRect_(buttonRect) {
  setObjectName(QStringLiteral("LyricSearchPanel"));
  // Without tracking, Qt sends move events only while a mouse button is held, and mouseMoveEvent()
  // would miss plain hovering.
  setMouseTracking(true);
  kit::followTheme(this);
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("lyricSearchBody"));
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(4);
  field_ = new QLineEdit(body_);
  field_->setObjectName(QStringLiteral("lyricQuery"));
  field_->setFixedHeight(36);
  field_->setPlaceholderText(QCoreApplication::translate("Lyrics", "请输入"));
  // A right click closes the panel (contextMenuEvent), on the field too.
  field_->setContextMenuPolicy(Qt::NoContextMenu);
  GestureDetector::claimButtons(this, gestures::secondary);
  auto* searchIcon = field_->addAction(QIcon(), QLineEdit::LeadingPosition);
  // A style sheet and an icon keep the colours they were made with: both
  // are made again when the theme changes under the open panel.
  auto paintField = [field = field_, searchIcon] {
    searchIcon->setIcon(QIcon(QPixmap::fromImage(icons::render(Icons::search, 16, Theme::scheme().onSurfaceVariant, 2))));
    field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 0px;"
                                        " background: transparent; font-size: 12px; }")
                             .arg(Theme::scheme().outline.name()));
  };
  paintField();
  // The field is the connection's context, so the lambda, which holds plain pointers to the field
  // and its action, is disconnected when the field is destroyed.
  connect(&Theme::instance(), &Theme::changed, field_, paintField);
  column->addWidget(field_);
  auto* scroll = new QScrollArea(body_);
  scroll->setObjectName(QStringLiteral("lyricResults"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Made without a parent: setWidget() hands it to the scroll area, and Qt wants the layout in
  // place before that call.
  results_ = new QWidget;
  resultsLayout_ = new QVBoxLayout(results_);
  resultsLayout_->setContentsMargins(0, 0, 0, 0);
  resultsLayout_->setSpacing(0);
  scroll->setWidget(results_);
  // The panel's own surface shows through the list.
  scroll->viewport()->setAutoFillBackground(false);
  // Has to come after setWidget(), which switches this property on for the widget it is given.
  results_->setAutoFillBackground(false);
  column->addWidget(scroll, 1);
  connect(field_, &QLineEdit::returnPressed, this, [this] { search(field_->text(), true); });

  const QString query = lyrics_button::queryFor(lumo::playProvider().read());
  field_->setText(query);
  // Setting the field's text does not emit returnPressed, so the first search is started by hand.
  search(query);
  if (button_) {
    // Connected only now because follow() lays out body_. The value is also read once directly,
    // since the controller was already started before this connection existed.
    connect(&button_->controller(), &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { follow(v.toDouble()); });
    follow(button_->controller().currentValue().toDouble());
  }
  // A child added to a window already on screen stays hidden until it is shown explicitly.
  show();
  raise();
}

LyricSearchPanel::~LyricSearchPanel() { subscription_.cancel(); }

// With playWidth 300, the button at (100, 500) in the host and t = 0.5, the panel stands at (142,
// 200), 150 wide and 372 high. The body and the painted box are only 336 high; the 36 pixels below
// them are unpainted but still belong to the widget, so a pointer there has not left the panel.
void LyricSearchPanel::follow(double t) {
  t_ = t;
  QWidget* host = parentWidget();
  const double playWidth = lumo::playWidthProvider().read();
  const QPoint topLeft = host ? host->mapFromGlobal(buttonRect_.topLeft()) : buttonRect_.topLeft();
  setGeometry(topLeft.x() + 42, int(topLeft.y() - playWidth), std::max(0, int(playWidth * t)), int(playWidth + 72));
  // The content only once fully open; a plain box while it grows or shrinks.
  body_->setGeometry(0, 0, width(), int(playWidth + 36));
  body_->setVisible(t >= 1.0);
  update();
}

void LyricSearchPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(std::clamp(t_, 0.0, 1.0));
  const auto& scheme = Theme::scheme();
  const double r = luRadius() / 2;
  const QRectF box(0, 0, width(), lumo::playWidthProvider().read() + 36);
  QPainterPath path;
  path.addRoundedRect(box.adjusted(1, 1, -1, -1), r, r);
  if (t_ >= 1.0) kit::paintShadow(p, path, 1, scheme.shadow);
  p.fillPath(path, kit::tinted(scheme.surface, scheme.surfaceTint, 1));
}

// Drops the pending call in the Debouncer, which PointerFade also uses for its delayed hide, so
// that hide does not come while the pointer is over the panel.
void LyricSearchPanel::enterEvent(QEnterEvent*) { Debouncer::cancel(); }
void LyricSearchPanel::mouseMoveEvent(QMouseEvent*) { Debouncer::cancel(); }

void LyricSearchPanel::leaveEvent(QEvent*) {
  // While the panel grows, its edge can pass under the pointer, so a leave counts only once it is
  // fully open.
  if (t_ >= 1.0 && button_ && button_->isOpen()) button_->dismiss();
}

void LyricSearchPanel::contextMenuEvent(QContextMenuEvent* e) {
  e->accept();
  if (button_ && button_->isOpen()) button_->dismiss();
}

// Each call takes a new generation, and both callbacks compare theirs with the current one. If
// search 1 answers after search 2 has begun, 1 != 2 and the answer is dropped. The loading widget
// goes up before listening, so an answer delivered at once replaces it and is not covered by it.
void LyricSearchPanel::search(const QString& query, bool again) {
  subscription_.cancel();
  const int generation = ++generation_;
  state_ = State::loading;
  showState(supply::loadingWidget());
  // Opening joins a search of the same text already running; confirming
  // the field asks the services again.
  const auto results = again ? library::refreshLyricsProvider(query) : library::watchLyricsProvider(query);
  subscription_ = results.listen(
      this,
      [this, generation](const QList<lumo::Lyric>& lyrics) {
        if (generation != generation_) return;
        state_ = State::results;
        // Every report builds a complete new list instead of adding to the one shown.
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (const auto& lyric : lyrics) {
          if (lyric.isEmpty()) continue;  // a failed or empty fetch
          column->addWidget(new LyricSourceTile(lyric, lyrics_button::labelFor(lyric)));
        }
        // The tiles have a fixed height; the stretch takes the spare room so that a few of them
        // stay together at the top.
        column->addStretch(1);
        showState(list);
      },
      [this, generation, query](const QString& error) {
        if (generation != generation_) return;
        state_ = State::error;
        // Already in words the user reads ("酷狗搜索失败：连接超时").
        error_ = error;
        // The retry keeps the query that failed, even if the field's text has been edited since.
        showState(supply::errorWidget(error_, [this, query] { search(query, true); }));
      });
}

void LyricSearchPanel::showState(QWidget* content) {
  // The old content can be retired from inside its own handler: the error widget's retry calls
  // search(), which ends up here. It must therefore outlive that handler.
  kit::retire(shown_);
  shown_ = content;
  resultsLayout_->addWidget(content, 1);
}

QList<LyricSourceTile*> LyricSearchPanel::tiles() const {
  return shown_ ? shown_->findChildren<LyricSourceTile*>() : QList<LyricSourceTile*>();
}
