#pragma once

// The kit's picture: an icon, an asset, a local file or a network image,
// chosen by the form of its source (see ImageFields::kind), optionally on a
// raised rounded tile (`useEffect`).
//
// Every picture comes through ImageCache. Network rasters fade in over
// `durationMs` (300 ms when none) and show nothing while loading or after a
// failure; vector pictures do not fade. `child` is laid over the picture in
// plain mode only.

#include "ui/kit/control_kit/fields.h"

#include <QImage>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace kit {

// The named options of Image::avatar.
struct AvatarOptions {
  std::optional<QColor> backgroundColor;
  std::optional<double> cacheSize;
  QWidget* child = nullptr;
  std::optional<QColor> color;
  std::optional<int> durationMs;
  BoxFit fit = BoxFit::cover;
  QMap<QString, QString> httpHeaders;
  std::function<void()> onTap;
  std::optional<QMarginsF> padding;
  std::optional<QString> placeholder;
  double radius = 0;
  std::optional<double> size;
  bool useEffect = true;
};

class Image : public QWidget {
  Q_OBJECT
 public:
  explicit Image(ImageFields fields, QWidget* parent = nullptr);

  // A square picture of `size` keyed by its source.
  static Image* avatar(const QString& src, AvatarOptions options = {}, QWidget* parent = nullptr);
  // The size a picture shown at `pixels` (device pixels) is decoded at: a few
  // fixed steps, so a resizing list does not decode every width.
  static QSize decodedSize(QSize pixels);

  const ImageFields& fields() const { return fields_; }
  // The colour an icon or tint takes when the fields leave it unset (a button's foreground).
  void setInheritedColor(std::optional<QColor> color);

  // Keeps the picture as drawn at the widget's size (scaled and cut to its
  // corners; with the tile effect, the tile and its shadow too), so a
  // repaint copies it: for a big picture repainted often under something
  // that moves (the lyric page's backdrop, four times a second). Costs one
  // picture of the widget's size; without a rotation only (a rotated one is
  // drawn as before).
  void keepDrawn(bool keep);
  // How many times the kept picture was drawn anew.
  int drawnCount() const { return drawnCount_; }

  bool isLoaded() const { return !picture_.isNull(); }
  double opacity() const { return opacity_; }
  // The tile's colour in effect mode.
  QColor tileColor() const;

  QSize sizeHint() const override;

 Q_SIGNALS:
  void loaded(bool ok);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void request();
  QRectF pictureRect() const;
  std::optional<QColor> tint() const;
  void paintPicture(QPainter& p, const QRectF& box);
  // The tile effect: the shadow, the tile and the picture cut to its shape.
  void paintTile(QPainter& p);
  // What a kept picture was made from: drawn anew when any of it changes.
  struct DrawnFrom {
    QSize pixels;
    qreal dpr = 0;
    qint64 picture = 0;
    QRectF box;
    QColor tint;
    QRgb tile = 0, shadow = 0;  // the tile effect's colours
    double opacity = -1;        // the tile effect's picture opacity (a fade)
    bool operator==(const DrawnFrom&) const = default;
  };
  // Copies the kept picture made from `from` onto `p` at the origin,
  // drawing it first with `draw` when it was made from anything else.
  void drawKept(QPainter& p, const DrawnFrom& from, const std::function<void(QPainter&)>& draw);
  // The picture fitted into `box` and cut to the corners, at full opacity.
  void drawPicture(QPainter& p, const QRectF& box) const;

  ImageFields fields_;
  std::optional<QColor> inheritedColor_;
  QImage picture_;
  QSize requestedFor_;
  // The context of the hand-over still waiting for its load, if any.
  QObject* handOver_ = nullptr;
  double opacity_ = 1;
  QVariantAnimation fade_;
  bool keepDrawn_ = false;
  QImage drawn_;
  DrawnFrom drawnFrom_;
  int drawnCount_ = 0;
};

}  // namespace kit
