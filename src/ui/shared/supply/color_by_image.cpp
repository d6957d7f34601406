#include "ui/shared/supply/color_by_image.h"

#include "foundation/log.h"
#include "playback/play_link.h"
#include "ui/kit/theme.h"
#include "ui/kit/control_kit/image_cache.h"
#include "ui/shared/supply/palette.h"

#include <QCoroFuture>

#include <stdexcept>

QCoro::Task<material_color::MaterialSwatch> colorByImage(QString source) {
  // Palettes need few pixels; decoding small keeps this cheap.
  const QSize decode(224, 224);
  // A cover is fetched like every other picture (the program's own agent, one
  // fetch per link shared with the views that show it).
  if (!source.startsWith(QLatin1String("http"))) source.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const QMap<QString, QString> noHeaders;
  QImage image = co_await ImageCache::instance().load(source, noHeaders, decode);
  if (image.isNull()) throw std::runtime_error(("cannot load cover " + source).toStdString());
  const Palette palette = Palette::fromImage(image);
  QList<material_color::MaterialSwatch> swatches;
  for (const QColor& c : palette.colors()) swatches.append(ColorEx::material(c));
  play_service::colorsProvider().set(swatches);
  // Blue is the default "colorMode" (4)'s stand-in, whatever is stored now.
  if (palette.muted) co_return ColorEx::material(*palette.muted);
  co_return material_color::Swatches::blue();
}

QCoro::Task<> followCoverColour(QString source) {
  try {
    const auto swatch = co_await colorByImage(source);
    colorProvider().set(swatch);
  } catch (const std::exception& error) {
    Log::e(QStringLiteral("cover colour of %1: %2").arg(source, QString::fromUtf8(error.what())));
  }
}
