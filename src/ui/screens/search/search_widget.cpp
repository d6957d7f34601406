#include "ui/screens/search/search_widget.h"

#include "ui/kit/retire.h"
#include "ui/shared/routers/router.h"
#include "foundation/log.h"
#include "ui/kit/theme.h"
#include "foundation/timer.h"
#include "ui/shared/widgets/list_view.h"
#include "ui/shared/widgets/overlay_entry.h"
#include "ui/kit/control_kit/animation.h"
#include "ui/kit/control_kit/icons.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/container.h"
#include "ui/kit/material/paint.h"
#include "ui/kit/material/text.h"
#include "ui/shared/state/search_state.h"
#include "database/database_service.h"
#include "library/library_state.h"
#include "library/library_views.h"
#include "playback/play_service.h"
#include "foundation/unattended.h"
#include "ui/shared/supply/radius.h"
#include "ui/shared/supply/supply.h"
#include "ui/kit/text_styles.h"

#include <QCoreApplication>
#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using search_widget::searchProvider;
using search_widget::searchQueryProvider;

namespace search_widget {

int animationMs() { return currentDurationValue() / 3 + 100; }

double boxWidth(double playWidth, double v) { return 36 + v * (playWidth - 36); }

QRectF panelGeometry(double playWidth, double t, bool boxMoving) {
  const double f = boxMoving ? t : 1.0;
  return QRectF(120, 60, playWidth * f, 0.8 * playWidth * t);
}

QString shownKeyword(const QString& keyword) {
  // A button is never wider than the panel: measuring and eliding a text of
  // thousands of characters would only cost time while the list lays out.
  constexpr int kMost = 256;
  QString s = keyword.left(kMost);
  if (s.size() == kMost && s.back().isHighSurrogate()) s.chop(1);
  for (QChar& c : s)
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')) c = QLatin1Char(' ');
  return s;
}

}  // namespace search_widget

namespace {

constexpr int kBox = 36;
constexpr int kIcon = 16;
constexpr int kGap = 8;  // between keyword buttons and between their runs
constexpr double kButtonPadH = 8, kButtonPadV = 12;
constexpr double kFade = 16;

QFont keywordFont() { return TextStyles::searchResultContent().mergedOnto(Typography::regular()).font(); }

double keywordRadius() { return radiusWidtProvider().read() / 4; }

// The keyword buttons: the kit's raised button look, painted per row.
class KeywordDelegate : public QStyledItemDelegate {
 public:
  explicit KeywordDelegate(QListView* view) : QStyledItemDelegate(view), view_(view), font_(keywordFont()), fm_(font_) {}

  // The widest a button may be: the viewport less the gap after it.
  double widest() const { return std::max(48.0, double(view_->viewport()->width() - kGap)); }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const QString text = search_widget::shownKeyword(index.data().toString());
    const double w = std::clamp(fm_.horizontalAdvance(text) + 2 * kButtonPadH, 48.0, widest());
    const double h = std::max(24.0, lineHeight() + 2 * kButtonPadV);
    return QSize(int(std::ceil(w)) + kGap, int(std::ceil(h)) + kGap);
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto& s = Theme::scheme();
    const QRectF r = QRectF(option.rect).adjusted(0.5, 0.5, -kGap - 0.5, -kGap - 0.5);
    const bool hovered = option.state & QStyle::State_MouseOver;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = kit::shapePath(r, keywordRadius());
    kit::paintShadow(*p, path, hovered ? 3 : 1, s.shadow);
    p->fillPath(path, s.surfaceContainerLow);
    if (hovered) p->fillPath(path, kit::withOpacity(s.primary, 0.08));
    p->setFont(font_);
    p->setPen(s.primary);
    const QRectF textBox = r.adjusted(kButtonPadH, 0, -kButtonPadH, 0);
    const QString text = fm_.elidedText(search_widget::shownKeyword(index.data().toString()), Qt::ElideRight,
                                        textBox.width() + 1);
    p->drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    p->restore();
  }

 private:
  double lineHeight() const {
    const TextStyle style = TextStyles::searchResultContent().mergedOnto(Typography::regular());
    return style.lineHeight();
  }
  QListView* view_;
  QFont font_;
  QFontMetricsF fm_;
};

}  // namespace

// ---------------------------------------------------------------------------
// The keyword list

KeywordFlowView::KeywordFlowView(QWidget* parent)
    : QListView(parent),
      model_(new RecordListModel<SearchHistory>([](const SearchHistory& h) { return h.keyword; }, this)) {
  setModel(model_);
  setItemDelegate(new KeywordDelegate(this));
  setViewMode(QListView::ListMode);
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setUniformItemSizes(false);
  // A long history is laid out a batch at a time, between other events.
  setLayoutMode(QListView::Batched);
  setBatchSize(500);
  setSpacing(0);
  setMovement(QListView::Static);
  setSelectionMode(QAbstractItemView::NoSelection);
  setFocusPolicy(Qt::NoFocus);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalScrollBar()->setSingleStep(24);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_Hover);
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  setObjectName(QStringLiteral("searchKeywords"));
  connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) Q_EMIT chosen(model_->at(index.row()).keyword);
  });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
  kit::followTheme(viewport());
}

void KeywordFlowView::setKeywords(QList<SearchHistory> rows) { model_->setRows(std::move(rows)); }

int KeywordFlowView::keywordCount() const { return model_->rowCount(); }

QRect KeywordFlowView::buttonRect(int row) const {
  return visualRect(model_->index(row, 0)).adjusted(0, 0, -kGap, -kGap);
}

void KeywordFlowView::paintEvent(QPaintEvent* e) {
  QListView::paintEvent(e);
  // Fading edges: the panel's fill over the top and bottom where the list
  // goes on beyond them.
  const QScrollBar* bar = verticalScrollBar();
  if (bar->maximum() <= bar->minimum()) return;
  QPainter p(viewport());
  const QColor fill = kit::Container::effectFill(Theme::scheme().surface);
  const double h = viewport()->height();
  auto fade = [&](double from, double to) {
    QLinearGradient g(0, from, 0, to);
    g.setColorAt(0, fill);
    g.setColorAt(1, kit::withOpacity(fill, 0));
    p.fillRect(QRectF(0, std::min(from, to), viewport()->width(), kFade), g);
  };
  if (bar->value() > bar->minimum()) fade(0, kFade);
  if (bar->value() < bar->maximum()) fade(h, h - kFade);
}

// ---------------------------------------------------------------------------
// The panel

SearchHistoryPanel::SearchHistoryPanel(QWidget* overlay, SearchWidget* box) : QWidget(overlay), box_(box) {
  setObjectName(QStringLiteral("searchHistoryPanel"));
  setAttribute(Qt::WA_Hover);
  setAttribute(Qt::WA_TranslucentBackground);

  content_ = new QWidget;
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 0, 0);
  header->addWidget(new kit::Text(QCoreApplication::translate("Search", "搜索记录"), TextStyles::searchRecent()));
  header->addStretch(1);
  trash_ = kit::Button::icono(Icons::deleteForever, [] {
    lumo::unattended(library::database().cleanSearchHistory(), QStringLiteral("Clearing the search history"));
  });
  trash_->setObjectName(QStringLiteral("searchHistoryTrash"));
  header->addWidget(trash_);
  column->addLayout(header);
  column->addSpacing(8);

  stack_ = new QStackedWidget;
  loading_ = supply::loadingWidget();
  empty_ = supply::emptyWidget(QStringLiteral("No History"));
  // The centred text is laid out at exactly its measured width, where the
  // text layout breaks it after "No": a pixel more keeps it on one line.
  if (auto* text = empty_->findChild<kit::Text*>()) text->setMinimumWidth(text->sizeHint().width() + 2);
  error_ = supply::errorWidget(QStringLiteral("Error: "));
  keywords_ = new KeywordFlowView;
  for (QWidget* w : {loading_, empty_, error_, static_cast<QWidget*>(keywords_)}) stack_->addWidget(w);
  stack_->setCurrentWidget(loading_);
  column->addWidget(stack_, 1);
  connect(keywords_, &KeywordFlowView::chosen, this, [this](const QString& keyword) {
    if (box_) box_->choose(keyword);
  });

  ContainerFields fields;
  fields.child = content_;
  fields.useEffect = true;
  fields.color = Theme::scheme().surface;
  fields.radius = radiusWidtProvider().read() / 2;
  fields.padding = QMarginsF(8, 8, 8, 8);
  auto* container = new kit::Container(fields);
  container_ = container;
  connect(&Theme::instance(), &Theme::changed, container,
          [container] { container->setColor(Theme::scheme().surface); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(container);

  history_ = library::watchSearchHistoryItemsProvider().listen(
      this, [this](const QList<SearchHistory>& rows) { showRows(rows); },
      [this](const QString& message) { showError(message); });

  // The pointer over any part of the panel keeps it: an application filter
  // sees the moves over the list's viewport and the buttons too.
  qApp->installEventFilter(this);
}

SearchHistoryPanel::~SearchHistoryPanel() {
  // Let go of the history view now, so that it is dropped when nobody else
  // listens (a widget's own destruction comes too late for the view).
  history_.cancel();
  qApp->removeEventFilter(this);
}

void SearchHistoryPanel::showRows(const QList<SearchHistory>& rows) {
  keywords_->setKeywords(rows);
  stack_->setCurrentWidget(rows.isEmpty() ? empty_ : static_cast<QWidget*>(keywords_));
}

void SearchHistoryPanel::showError(const QString& message) {
  QWidget* old = error_;
  error_ = supply::errorWidget(QStringLiteral("Error: ") + message);
  stack_->insertWidget(stack_->indexOf(old), error_);
  stack_->removeWidget(old);
  kit::retire(old);
  stack_->setCurrentWidget(error_);
}

QString SearchHistoryPanel::state() const {
  QWidget* w = stack_->currentWidget();
  if (w == keywords_) return QStringLiteral("keywords");
  if (w == empty_) return QStringLiteral("empty");
  if (w == error_) return QStringLiteral("error");
  return QStringLiteral("loading");
}

bool SearchHistoryPanel::contentShown() const { return content_->isVisible(); }

void SearchHistoryPanel::place() {
  if (!box_ || !parentWidget()) return;
  const double t = box_->panelValue();
  const QRectF r = search_widget::panelGeometry(lumo::playWidthProvider().read(), t, box_->boxMoving());
  setGeometry(r.toRect());
  // The content only once the panel has opened; an empty box while it moves.
  const bool open = t >= 1 && box_->panelAnimation().state() != QAbstractAnimation::Running;
  content_->setVisible(open);
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
  if (t < 1) {
    if (!effect) {
      effect = new QGraphicsOpacityEffect(this);
      setGraphicsEffect(effect);
    }
    effect->setOpacity(t);
  } else if (effect) {
    setGraphicsEffect(nullptr);  // full opacity: the list paints directly
  }
  setVisible(r.height() >= 1 && r.width() >= 1);
  raise();
}

void SearchHistoryPanel::enterEvent(QEnterEvent* e) {
  Debouncer::cancel();
  QWidget::enterEvent(e);
}

void SearchHistoryPanel::leaveEvent(QEvent* e) {
  QPointer<SearchWidget> box = box_;
  Debouncer::call(
      [box] {
        if (box) box->collapseCheck();
      },
      search_widget::kHoverDelayMs);
  QWidget::leaveEvent(e);
}

bool SearchHistoryPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    if (w == this || isAncestorOf(w)) Debouncer::cancel();
  }
  return false;
}

// ---------------------------------------------------------------------------
// The box

SearchWidget::SearchWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SearchWidget"));
  setAttribute(Qt::WA_Hover);
  setFixedHeight(kBox);
  setCursor(Qt::IBeamCursor);

  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("searchField"));
  field_->setFrame(false);
  field_->setTextMargins(0, 0, 0, 0);
  field_->setPlaceholderText(QCoreApplication::translate("Search", "请输入"));
  QFont font = field_->font();
  font.setPixelSize(12);
  field_->setFont(font);
  field_->setAttribute(Qt::WA_MacShowFocusRect, false);
  // Transparent on the box; the text colour comes from the application's
  // palette, which follows the theme.
  QPalette pal = field_->palette();
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::PlaceholderText, QColor(0x9E, 0x9E, 0x9E));
  field_->setPalette(pal);
  field_->setAutoFillBackground(false);
  field_->installEventFilter(this);
  connect(field_, &QLineEdit::textEdited, this, &SearchWidget::edited);
  connect(field_, &QLineEdit::returnPressed, this, &SearchWidget::store);

  ButtonFields clearFields;
  clearFields.type = ButtonType::icon;
  clearFields.width = kBox;
  clearFields.height = kBox;
  clearFields.padding = QMarginsF(0, 0, 0, 0);
  ImageFields img;
  img.icon = Icons::clear;
  img.width = kIcon;
  img.height = kIcon;
  clearFields.child = new kit::Image(img);
  clearFields.onChoose = [this] { clear(); };
  auto* clearButton = new kit::Button(clearFields, this);
  clearButton->setObjectName(QStringLiteral("searchClear"));
  clearButton->setCursor(Qt::PointingHandCursor);
  clear_ = clearButton;

  for (QVariantAnimation* a : {&box_, &panel_}) {
    a->setStartValue(0.0);
    a->setEndValue(1.0);
  }
  connect(&box_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    boxValue_ = v.toDouble();
    followPlayWidth();
  });
  connect(&box_, &QVariantAnimation::finished, this, [this] {
    if (auto* p = panel()) p->place();
  });
  connect(&panel_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    panelValue_ = v.toDouble();
    if (auto* p = panel()) p->place();
  });
  connect(&panel_, &QVariantAnimation::finished, this, [this] {
    if (auto* p = panel()) p->place();
  });

  searchProvider().watch(this, [this](const bool& expanded) { expandedChanged(expanded); });
  lumo::playWidthProvider().watch(this, [this](const double&) { followPlayWidth(); });
  kit::followTheme(this);

  // A box made while the search is open starts open, with the query it
  // searches for (a language switch rebuilds the box, not the query): an
  // empty box over a kept query made typing that query again change nothing.
  boxValue_ = panelValue_ = searchProvider().read() ? 1 : 0;
  field_->setText(searchQueryProvider().read());
  followPlayWidth();
}

SearchWidget::~SearchWidget() {
  // The panel reads this box's animations: it cannot outlive it. The next
  // box (after a rebuild) inserts its own.
  if (panel()) search_widget::removeOverlayEntry();
}

SearchHistoryPanel* SearchWidget::panel() const {
  auto* p = qobject_cast<SearchHistoryPanel*>(search_widget::overlayEntryProvider().read().data());
  return p && p->box() == this ? p : nullptr;
}

QSize SearchWidget::sizeHint() const { return QSize(width(), kBox); }

void SearchWidget::followPlayWidth() {
  setFixedWidth(int(std::lround(search_widget::boxWidth(lumo::playWidthProvider().read(), boxValue_))));
  layoutField();
  if (auto* p = panel()) p->place();
}

void SearchWidget::layoutField() {
  const bool expanded = searchProvider().read();
  clear_->setVisible(expanded);
  clear_->setGeometry(width() - kBox, 0, kBox, kBox);
  const int right = expanded ? kBox : 12;
  const int w = width() - kBox - right;
  field_->setGeometry(kBox, 0, std::max(0, w), kBox);
  field_->setVisible(w > 8 || field_->hasFocus());
}

void SearchWidget::resizeEvent(QResizeEvent*) { layoutField(); }

void SearchWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& s = Theme::scheme();
  const QColor border = s.secondaryContainer.isValid() ? s.secondaryContainer : s.secondary;
  p.setPen(QPen(border, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
  const QImage icon = icons::render(Icons::search, kIcon, s.onSurfaceVariant, devicePixelRatioF());
  p.drawImage(QRectF((kBox - kIcon) / 2.0, (kBox - kIcon) / 2.0, kIcon, kIcon), icon);
}

void SearchWidget::mousePressEvent(QMouseEvent* e) {
  // A click anywhere on the box (the icon of the collapsed circle too) types into it.
  field_->setVisible(true);
  field_->setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(e);
}

void SearchWidget::enterEvent(QEnterEvent* e) {
  if (!hovered_) {
    hovered_ = true;
    statesChanged();
  }
  QWidget::enterEvent(e);
}

void SearchWidget::leaveEvent(QEvent* e) {
  if (hovered_) {
    hovered_ = false;
    statesChanged();
  }
  QWidget::leaveEvent(e);
}

bool SearchWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    const bool focused = event->type() == QEvent::FocusIn;
    if (focused != focused_) {
      focused_ = focused;
      statesChanged();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void SearchWidget::statesChanged() {
  cancelPending();
  QStringList states;
  if (hovered_) states << QStringLiteral("hovered");
  if (focused_) states << QStringLiteral("focused");
  Log::d(QStringLiteral("statesController.value: {%1}").arg(states.join(QStringLiteral(", "))));
  QPointer<SearchWidget> self = this;
  if (hovered_) {
    Debouncer::call(
        [self] {
          if (self) self->showAction();
        },
        search_widget::kHoverDelayMs);
  } else {
    Debouncer::call(
        [self] {
          if (self) self->collapseCheck();
        },
        search_widget::kHoverDelayMs);
  }
}

void SearchWidget::expandedChanged(bool expanded) {
  run(box_, expanded);
  run(panel_, expanded);
  layoutField();
  if (expanded) return;
  field_->clearFocus();
  field_->clear();
  QPointer<SearchWidget> self = this;
  Debouncer::call(
      [self] {
        if (self) self->collapseCheck();
      },
      search_widget::kHoverDelayMs);
}

void SearchWidget::run(QVariantAnimation& animation, bool forward) {
  const double from = &animation == &box_ ? boxValue_ : panelValue_;
  const double to = forward ? 1.0 : 0.0;
  animation.stop();
  if (from == to) {
    if (auto* p = panel()) p->place();
    return;
  }
  animation.setDuration(search_widget::animationMs());
  animation.setStartValue(from);
  animation.setEndValue(to);
  animation.start();
}

void SearchWidget::showAction() {
  searchProvider().set(true);
  showOverlay();
  run(panel_, true);
}

void SearchWidget::showOverlay() {
  auto& slot = search_widget::overlayEntryProvider();
  if (slot.read()) return;
  QWidget* overlay = window();
  auto* p = new SearchHistoryPanel(overlay, this);
  slot.set(QPointer<QWidget>(p));
  p->place();
}

void SearchWidget::collapseCheck() {
  if (field_->text().isEmpty() && !field_->hasFocus()) {
    searchProvider().set(false);
    searchQueryProvider().set(QString());
  } else {
    run(panel_, false);
  }
}

void SearchWidget::edited(const QString& text) {
  if (searchQueryProvider().read().isEmpty() && !text.isEmpty()) {
    dropPendingQuery();  // an older edit still waiting is void
    searchQueryProvider().set(text);
    // Already on the results page, the page follows the query: a second
    // visit would only stack "/search" on itself in the history.
    if (router().currentLocation() != QLatin1String("/search")) router().go(QStringLiteral("search"));
    return;
  }
  scheduleQuery(text);
}

void SearchWidget::scheduleQuery(const QString& text) {
  queryPending_ = true;
  QPointer<SearchWidget> self = this;
  Debouncer::call(
      [self, text] {
        if (self) self->queryPending_ = false;
        searchQueryProvider().set(text);
      },
      search_widget::kQueryDelayMs, QString::fromLatin1(search_widget::kQueryKey));
}

void SearchWidget::dropPendingQuery() {
  queryPending_ = false;
  Debouncer::call([] {}, 0, QString::fromLatin1(search_widget::kQueryKey));
}

void SearchWidget::cancelPending() {
  Debouncer::cancel();
  if (queryPending_) scheduleQuery(field_->text());
}

void SearchWidget::clear() {
  dropPendingQuery();
  field_->clear();
  searchQueryProvider().set(QString());
}

void SearchWidget::store() {
  // Stored exactly as typed: the database keeps one row per keyword.
  lumo::unattended(library::database().insertSearchHistoryItem(field_->text()),
                   QStringLiteral("Storing a search keyword"));
}

void SearchWidget::choose(const QString& keyword) {
  Debouncer::cancel();
  queryPending_ = false;
  field_->setText(keyword);
  if (searchQueryProvider().read().isEmpty() && !keyword.isEmpty()) {
    searchQueryProvider().set(keyword);
    if (router().currentLocation() != QLatin1String("/search")) router().go(QStringLiteral("search"));
  } else {
    searchQueryProvider().set(keyword);
  }
}

