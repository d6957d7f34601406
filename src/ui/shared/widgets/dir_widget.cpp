#include "ui/shared/widgets/dir_widget.h"

#include "ui/kit/theme.h"
#include "ui/kit/control_kit/assets.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/material/container.h"
#include "ui/kit/material/image.h"
#include "ui/kit/material/paint.h"
#include "ui/kit/material/text.h"
#include "ui/shared/supply/radius.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr QSize kPicture = kTilePicture;

// Names wrap at the picture's width and a little more, as in a browser's grid cell.
constexpr int kNameWidth = 78;

kit::Text* makeNameText(const QString& name) {
  TextFields f;
  f.text = name;
  f.style = Typography::labelMedium();
  f.textAlign = Qt::AlignHCenter;
  f.maxLines = 2;
  f.overflow = TextOverflow::ellipsis;
  auto* text = new kit::Text(f);
  const int w = std::min(kNameWidth, text->sizeHint().width());
  text->setFixedSize(w, text->heightForWidth(w));
  return text;
}

// The name with 4 px on either side.
QWidget* padded(QWidget* text) {
  auto* box = new QWidget;
  auto* l = new QHBoxLayout(box);
  l->setContentsMargins(4, 0, 4, 0);
  l->addWidget(text, 0, Qt::AlignHCenter);
  return box;
}

// A rectangle with its own radius at each corner (top-left, top-right,
// bottom-right, bottom-left).
QPainterPath cornered(const QRectF& r, double tl, double tr, double br, double bl) {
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
  FolderPicture() { setFixedSize(kPicture); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintFolderPicture(p, QPointF(0, 0));
  }
};

QVBoxLayout* tileColumn(QWidget* host, double padding) {
  auto* l = new QVBoxLayout(host);
  l->setContentsMargins(padding, padding, padding, padding);
  l->setSpacing(4);
  l->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  return l;
}

// The folder tile's box: the plain kit container look (surface, corners R/2).
class TileBox : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(kit::shapePath(QRectF(rect()), luRadius() / 2), Theme::scheme().surface);
  }
};

// The cell: the tile at its top centre.
QVBoxLayout* cellLayout(QWidget* cell) {
  auto* outer = new QVBoxLayout(cell);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  return outer;
}

}  // namespace

void paintFolderPicture(QPainter& p, const QPointF& at) {
  const double R = luRadius();
  const auto& s = Theme::scheme();
  p.save();
  p.translate(at);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(cornered(QRectF(0.5, 0, 30, 32), R / 4, R / 2, 0, R / 4), s.primary);

  const QRectF body(0, 6, 70, 50);
  const QPainterPath bodyShape = kit::shapePath(body, R / 3);
  const QColor bodyColour = s.primaryContainer.isValid() ? s.primaryContainer : s.primary;
  kit::paintShadow(p, bodyShape, kit::Container::kEffectElevation, s.shadow);
  p.fillPath(bodyShape, kit::Container::effectFill(bodyColour));

  // Two rows, 8 high with 8 between, centred in the body; 8 padding left and right.
  const double top = body.center().y() - 12;
  const QColor bar = kit::Container::effectFill(s.onSecondary);
  for (int row = 0; row < 2; ++row) {
    const double y = top + row * 16;
    for (const QRectF& r : {QRectF(8, y, 8, 8), QRectF(24, y, 70 - 8 - 24, 8)}) {
      const QPainterPath shape = kit::shapePath(r, R / 4);
      kit::paintShadow(p, shape, kit::Container::kEffectElevation, s.shadow);
      p.fillPath(shape, bar);
    }
  }
  p.restore();
}

void paintAudioFilePicture(QPainter& p, const QPointF& at) {
  const auto& s = Theme::scheme();
  const QColor colour = s.onPrimaryContainer.isValid() ? s.onPrimaryContainer : s.onPrimary;
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  // One tinted picture per colour and scale; a grid paints it many times.
  static QImage cached;
  static QColor cachedColour;
  static qreal cachedDpr = 0;
  if (cached.isNull() || cachedColour != colour || cachedDpr != dpr) {
    QImage picture = assets::load(QStringLiteral("assets/audio/audio_file.svg"), kPicture * dpr);
    if (!picture.isNull()) {
      picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
      QPainter tint(&picture);
      tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
      tint.fillRect(picture.rect(), colour);
    }
    picture.setDevicePixelRatio(dpr);
    cached = picture;
    cachedColour = colour;
    cachedDpr = dpr;
  }
  if (cached.isNull()) return;
  // Contained in the 70 x 60 box, centred, as the kit's image shows it.
  const QSizeF size = QSizeF(cached.size()) / dpr;
  p.drawImage(QRectF(at + QPointF((kPicture.width() - size.width()) / 2, (kPicture.height() - size.height()) / 2), size),
              cached);
}

DirWidget::DirWidget(const QString& name, const QString& path, QWidget* parent)
    : QWidget(parent), name_(name), path_(path) {
  auto* box = new TileBox;
  auto* l = tileColumn(box, 8);
  picture_ = new FolderPicture;
  l->addWidget(picture_, 0, Qt::AlignHCenter);
  text_ = makeNameText(name);
  l->addWidget(padded(text_), 0, Qt::AlignHCenter);
  kit::followTheme(box);
  cellLayout(this)->addWidget(box);
}

FileWidget::FileWidget(const QString& name, QWidget* parent) : QWidget(parent), name_(name) {
  auto* box = new QWidget;
  auto* l = tileColumn(box, 8);
  cellLayout(this)->addWidget(box);
  const auto& s = Theme::scheme();
  ImageFields icon;
  icon.src = QStringLiteral("assets/audio/audio_file.svg");
  icon.color = s.onPrimaryContainer.isValid() ? s.onPrimaryContainer : s.onPrimary;
  icon.width = kPicture.width();
  icon.height = kPicture.height();
  l->addWidget(new kit::Image(icon), 0, Qt::AlignHCenter);
  text_ = makeNameText(name);
  l->addWidget(padded(text_), 0, Qt::AlignHCenter);
}
