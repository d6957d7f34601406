/*
 * Builds the words of the home banner's cloud and shows them in a scroll area that also takes
 * dropped tracks. `titleWords` and `sloganWords` roll a look for each text; `setWords` turns the
 * result into one label per word inside a wrapping flow, and `showError` puts an error widget in
 * the same place. After either swap, and on a resize, `centre` sizes the content by hand, because
 * the area is told not to resize its widget. Tracks leave by dragging a label and arrive through
 * `dropEvent`, which passes them to `onDrop`.
 */
#include "ui/screens/home/title_cloud.h"

#include "playback/play_service.h"
#include "ui/kit/material/card.h"
#include "ui/kit/retire.h"
#include "ui/kit/text_styles.h"
#include "ui/kit/theme.h"
#include "ui/screens/home/music_bar.h"
#include "ui/shared/track_payload.h"
#include "ui/screens/tracks/track_tile.h"
#include "ui/shared/supply/supply.h"
#include "ui/shared/widgets/edge_fade.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>

namespace banner {

// Translated on each call, so the texts follow the translator installed at that moment.
QStringList slogans() {
  return {QCoreApplication::translate("Home", "新建歌单，畅享音乐"),
          QCoreApplication::translate("Home", "定制歌单，随心而听"),
          QCoreApplication::translate("Home", "收藏歌单，发现音乐"),
          QCoreApplication::translate("Home", "分享歌单，与他人共赏"),
          QCoreApplication::translate("Home", "创建歌单，音乐不断"),
          QCoreApplication::translate("Home", "自建歌单，乐在其中"),
          QCoreApplication::translate("Home", "歌单新创，好歌相随"),
          QCoreApplication::translate("Home", "精选歌单，精彩纷呈"),
          QCoreApplication::translate("Home", "编排歌单，悦耳动听"),
          QCoreApplication::translate("Home", "定制专属，音乐之旅"),
          QCoreApplication::translate("Home", "精品歌单，享受生活"),
          QCoreApplication::translate("Home", "汇集好歌，听见心声")};
}

namespace {
// The clamp makes the ends likelier: the draw is 0 to 31, so the thirteen values 0 to 12 all
// become 12, and 30 and 31 both become 30.
int randomSize() { return std::clamp(int(QRandomGenerator::global()->bounded(32)), 12, 30); }
// Draws 0 to 10 and lifts what is under 3, so 0, 1, 2 and 3 all give 0.3 and 10 gives 1.0.
double randomOpacity() { return std::clamp(int(QRandomGenerator::global()->bounded(11)), 3, 10) / 10.0; }
}  // namespace

// Keeps the order of `tracks` and makes a word even for an untitled one, whose text is then empty.
// Each call rolls anew, so the same list can look different next time.
QList<CloudWord> titleWords(const QList<Audio>& tracks) {
  static const int weights[] = {400, 500, 600, 700};
  QList<CloudWord> out;
  out.reserve(tracks.size());
  for (const Audio& a : tracks) {
    CloudWord w;
    w.text = a.title.value_or(QString());
    w.weight = weights[QRandomGenerator::global()->bounded(4)];
    w.size = randomSize();
    w.opacity = randomOpacity();
    w.track = a;
    out.append(w);
  }
  return out;
}

// These words carry no track, and that is what makes `WordLabel` leave out the hand cursor and
// ignore drags.
QList<CloudWord> sloganWords() {
  QList<CloudWord> out;
  for (const QString& text : slogans()) {
    CloudWord w;
    w.text = text;
    w.weight = TextStyles::userTitle().weight.value_or(400);
    w.size = randomSize();
    w.opacity = randomOpacity();
    out.append(w);
  }
  return out;
}

}  // namespace banner

namespace {

// One word of the cloud; a title drags its track.
class WordLabel : public QWidget {
 public:
  // The font is worked out once, here; a theme change only repaints, and `paintEvent` then reads
  // the new colour.
  WordLabel(banner::CloudWord word, QWidget* parent) : QWidget(parent), word_(std::move(word)) {
    setObjectName(QStringLiteral("cloudWord"));
    font_ = TextStyles::userTitle().withSize(word_.size).withWeight(word_.weight).font();
    if (word_.track) setCursor(Qt::OpenHandCursor);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
  }
  QSize sizeHint() const override {
    const QFontMetrics fm(font_);
    return {fm.horizontalAdvance(word_.text) + 1, fm.height()};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QColor c = Theme::scheme().onSurface;
    // Scales the theme colour's own alpha instead of replacing it: alpha 0.8 at opacity 0.5 gives
    // 0.4.
    c.setAlphaF(c.alphaF() * word_.opacity);
    p.setPen(c);
    p.setFont(font_);
    // Titles come from files and servers: drawn as plain text.
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, word_.text);
  }
  // Only notes where the left button went down; `mouseMoveEvent` hands this point to `dragBegins`.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) pressPos_ = e->position().toPoint();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!word_.track || !track_tile::dragBegins(e, pressPos_)) return;
    const int pw = int(lumo::playWidthProvider().read());
    track_tile::dragTrack(this, *word_.track, MusicType::tracklist, QPoint(pw / 2 - 10, 10));
  }

 private:
  banner::CloudWord word_;
  QFont font_;
  QPoint pressPos_;
};

}  // namespace

TitleCloud::TitleCloud(QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("titleCloud"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The wheel scrolls it; a bar would crowd the card, the faded edges say
  // there is more.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  setAlignment(Qt::AlignCenter);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  // The edges fade into the card the cloud sits on.
  EdgeFade::install(this, [this] {
    // Looked up when the fade calls this, not at construction, so it uses the parents and the card
    // colour of that moment.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
      if (auto* card = qobject_cast<kit::Card*>(w)) return card->color();
    return Theme::scheme().surface;
  });
}

void TitleCloud::setWords(const QList<banner::CloudWord>& words) {
  words_ = words;
  auto* flow = new QWidget;
  flow->setObjectName(QStringLiteral("cloudFlow"));
  flow->setAutoFillBackground(false);
  auto* wrap = new WrapLayout(flow, 8);
  wrap->setCentred(true);
  for (const banner::CloudWord& w : words_) wrap->addWidget(new WordLabel(w, flow));
  // New words can come while a handler on the card runs (a list chosen, a drop).
  kit::retire(takeWidget());
  // `setWidget` deletes at once a widget the area still holds, so the old flow had to be taken out
  // first.
  setWidget(flow);
  flow->setAutoFillBackground(false);  // setWidget turns it on: the card shows through
  centre();
}

// The words are emptied too, so `words()` does not report titles that are no longer on show.
void TitleCloud::showError() {
  words_.clear();
  kit::retire(takeWidget());
  auto* error = supply::errorWidget();
  setWidget(error);
  centre();
}

// The width comes from the viewport and the height from the wrapping at that width: a narrower
// viewport means more rows and a taller flow. Content whose layout has no height for width gets
// the height of its size hint.
void TitleCloud::centre() {
  QWidget* w = widget();
  if (!w) return;
  const int width = viewport()->width();
  const int height = w->layout() && w->layout()->hasHeightForWidth() ? w->layout()->heightForWidth(width)
                                                                      : w->sizeHint().height();
  // The area's alignment centres it while it fits; it scrolls once it does not.
  w->resize(width, height);
}

// A new width wraps the words differently, so their height has to be worked out again.
void TitleCloud::resizeEvent(QResizeEvent* e) {
  QScrollArea::resizeEvent(e);
  centre();
}

void TitleCloud::dragEnterEvent(QDragEnterEvent* e) {
  if (dropsAccepted_ && track_payload::payloadOf(e->mimeData())) e->acceptProposedAction();
  else e->ignore();
}

// Checked again on each move, because `dropsAccepted_` can change while a drag is over the cloud.
void TitleCloud::dragMoveEvent(QDragMoveEvent* e) {
  if (dropsAccepted_ && track_payload::payloadOf(e->mimeData())) e->acceptProposedAction();
  else e->ignore();
}

void TitleCloud::dropEvent(QDropEvent* e) {
  auto payload = track_payload::payloadOf(e->mimeData());
  if (!dropsAccepted_ || !payload) {
    e->ignore();
    return;
  }
  e->acceptProposedAction();
  // The drop is already accepted before the tracks are handed over. `onDrop` is read only when
  // they are, so the handler set at that moment gets them.
  payload->whenReady(this, [this](const QList<Audio>& tracks) {
    if (onDrop) onDrop(tracks);
  });
}
