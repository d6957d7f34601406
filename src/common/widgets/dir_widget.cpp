/*
 * Builds the two tiles of a file listing, each a picture above a centred name. The folder tile
 * paints its picture and wraps everything in a rounded container, while the file tile tints an SVG
 * and lays its parts out directly. Both use the same picture size, name style and 8-pixel padding,
 * so they line up side by side.
 */
#include "common/widgets/dir_widget.h"

#include "common/utils/theme.h"
#include "kit/control_kit/typography.h"
#include "kit/material/container.h"
#include "kit/material/image.h"
#include "kit/material/paint.h"
#include "kit/material/text.h"
#include "supply/radius.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr QSize kPicture{70, 60};

// The text has no parent yet; adding it to a layout installed on a widget gives it one.
kit::Text* makeNameText(const QString& name) {
  TextFields f;
  f.text = name;
  f.style = Typography::labelMedium();
  f.textAlign = Qt::AlignHCenter;
  f.maxLines = 2;
  f.overflow = TextOverflow::ellipsis;
  return new kit::Text(f);
}

// A rectangle with its own radius at each corner (top-left, top-right,
// bottom-right, bottom-left).
QPainterPath cornered(const QRectF& r, double tl, double tr, double br, double bl) {
  // Runs clockwise from the end of the top-left corner; negative sweeps are clockwise in Qt. With
  // a zero radius the lines already meet at the corner, so the arc is left out. Radii are used as
  // given, so the two on one side must fit its length together.
  QPainterPath p;
  p.moveTo(r.left() + tl, r.top());
  p.lineTo(r.right() - tr, r.top());
  if (tr > 0) p.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
  p.lineTo(r.right(), r.bottom() - br);
  if (br > 0) p.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
  p.lineTo(r.left() + bl, r.bottom());
  if (bl > 0) p.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  p.lineTo(r.left(), r.top() + tl);
  if (tl > 0) p.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
  p.closeSubpath();
  return p;
}

// The folder: a tab in the primary colour behind a raised body in the
// primary container with two rows of a square and a bar.
class FolderPicture : public QWidget {
 public:
  // The painting below uses fixed coordinates laid out for this size.
  FolderPicture() { setFixedSize(kPicture); }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Radius and scheme are read at each paint, so a repaint picks up their current values.
    const double R = luRadius();
    const auto& s = Theme::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Painted first: the tab starts at y 0 and the body at y 6, so the body covers all but the
    // tab's top edge.
    p.fillPath(cornered(QRectF(0.5, 0, 30, 32), R / 4, R / 2, 0, R / 4), s.primary);

    const QRectF body(0, 6, 70, 50);
    const QPainterPath bodyShape = kit::shapePath(body, R / 3);
    const QColor bodyColour = s.primaryContainer.isValid() ? s.primaryContainer : s.primary;
    // The shadow has to come before the fill, which would otherwise lie beneath it.
    kit::paintShadow(p, bodyShape, kit::Container::kEffectElevation, s.shadow);
    p.fillPath(bodyShape, kit::Container::effectFill(bodyColour));

    // Two rows, 8 high with 8 between, centred in the body; 8 padding left and right.
    const double top = body.center().y() - 12;
    const QColor bar = kit::Container::effectFill(s.onSecondary);
    // The body's centre is at y 31, so `top` is 19 and the rows span 19 to 27 and 35 to 43.
    for (int row = 0; row < 2; ++row) {
      const double y = top + row * 16;
      // The square covers x 8 to 16; the bar starts at 24 and is 38 wide, ending at 62 to leave 8
      // on the right.
      for (const QRectF& r : {QRectF(8, y, 8, 8), QRectF(24, y, 70 - 8 - 24, 8)}) {
        const QPainterPath shape = kit::shapePath(r, R / 4);
        kit::paintShadow(p, shape, kit::Container::kEffectElevation, s.shadow);
        p.fillPath(shape, bar);
      }
    }
  }
};

// Installs the column on `host`, which then owns the layout and becomes the parent of widgets
// added to it.
QVBoxLayout* tileColumn(QWidget* host, double padding) {
  auto* l = new QVBoxLayout(host);
  l->setContentsMargins(padding, padding, padding, padding);
  l->setSpacing(4);
  l->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  return l;
}

}  // namespace

DirWidget::DirWidget(const QString& name, const QString& path, QWidget* parent)
    : QWidget(parent), name_(name), path_(path) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Keeps the container at the top centre at its own size when the tile is given more room.
  outer->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  auto* column = new QWidget;
  // No padding here, because the container below adds the 8 pixels that FileWidget gets from its
  // layout.
  auto* l = tileColumn(column, 0);
  picture_ = new FolderPicture;
  l->addWidget(picture_, 0, Qt::AlignHCenter);
  text_ = makeNameText(name);
  text_->setContentsMargins(4, 0, 4, 0);
  l->addWidget(text_);
  ContainerFields f;
  f.child = column;
  f.padding = QMarginsF(8, 8, 8, 8);
  f.radius = luRadius() / 2;
  outer->addWidget(new kit::Container(f));
}

FileWidget::FileWidget(const QString& name, QWidget* parent) : QWidget(parent), name_(name) {
  auto* l = tileColumn(this, 8);
  const auto& s = Theme::scheme();
  ImageFields icon;
  icon.src = QStringLiteral("assets/audio/audio_file.svg");
  // Falls back to onPrimary when the scheme leaves the container colour unset. The colour is
  // chosen once, at construction, unlike the folder's, which is looked up at each paint.
  icon.color = s.onPrimaryContainer.isValid() ? s.onPrimaryContainer : s.onPrimary;
  icon.width = kPicture.width();
  icon.height = kPicture.height();
  l->addWidget(new kit::Image(icon), 0, Qt::AlignHCenter);
  text_ = makeNameText(name);
  text_->setContentsMargins(4, 0, 4, 0);
  l->addWidget(text_);
}
