/*
 * Builds the widgets that screens share, with the current animation duration deciding whether
 * covers, heroes and fades animate. The loading, empty and error views all go through `centred`,
 * which wraps their content in a box and hands that box to the given parent. Callers must place
 * the returned widget, since it can be a wrapper around the one they passed in.
 */
#include "ui/shared/supply/supply.h"

#include "ui/kit/control_kit/animation.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/material/animated.h"
#include "ui/kit/material/button.h"
#include "ui/kit/material/progress_bar.h"
#include "ui/kit/material/text.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QUrl>
#include <QVBoxLayout>

namespace supply {

bool isAllowedRemoteCover(const QString& cover) {
  if (cover.startsWith(QLatin1String("assets/"))) return true;
  const QUrl url(cover);
  const QString scheme = url.scheme().toLower();
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

kit::Image* buildImage(const std::optional<QString>& source, std::optional<double> size, double radius,
                       ImageOptions options) {
  kit::AvatarOptions o;
  o.radius = radius;
  o.fit = BoxFit::cover;
  o.useEffect = options.useEffect;
  o.padding = QMarginsF();
  o.size = size;
  // A size of 100 asks for a cache size of 150; without a size the option keeps its default.
  if (size) o.cacheSize = *size * 1.5;
  o.durationMs = currentDurationValue();
  // This must look at `source` itself, because `value_or` below turns an unset source into an
  // empty text and the two could no longer be told apart.
  if (options.backgroundColor) o.backgroundColor = options.backgroundColor;
  else if (!source) o.backgroundColor = Theme::scheme().scrim.isValid() ? Theme::scheme().scrim : QColor(Qt::black);
  o.placeholder = options.placeholder;
  o.onTap = std::move(options.onTap);
  o.child = options.child;
  return kit::Image::avatar(source.value_or(QString()), std::move(o));
}

QWidget* buildHero(QWidget* view, const QString& tag) {
  if (currentDurationValue() == 0) return view;
  view->setProperty("heroTag", tag);
  return view;
}

QWidget* buildFade(QWidget* view) {
  if (currentDurationValue() == 0) return view;
  return new kit::Fade(view, currentDurationValue());
}

namespace {
// The centre alignment keeps the content at its own size instead of stretching it over the cell.
// Adding it to the grid also makes `box` its parent, so content may be created without one.
QWidget* centred(QWidget* content, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(content, 0, 0, Qt::AlignCenter);
  return box;
}
}  // namespace

QWidget* loadingWidget(QWidget* parent) { return centred(kit::ProgressBar::circular(), parent); }

QWidget* emptyWidget(const QString& message, QWidget* click, QWidget* parent) {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(new kit::Text(message, Typography::titleLarge()), 0, Qt::AlignHCenter);
  // The gap is added only along with `click`, so a message on its own stays exactly in the middle.
  if (click) {
    layout->addSpacing(8);
    layout->addWidget(click, 0, Qt::AlignHCenter);
  }
  return centred(column, parent);
}

QWidget* errorWidget(const QString& message, std::function<void()> retry, QWidget* parent) {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  TextFields f;
  f.text = message;
  f.style = Typography::titleLarge().withColor(QColor(0xFFF44336));
  f.textAlign = Qt::AlignHCenter;
  layout->addWidget(new kit::Text(std::move(f)), 0, Qt::AlignHCenter);
  auto* again = kit::Button::textx(QCoreApplication::translate("Supply", "重试"), std::move(retry));
  again->setObjectName(QStringLiteral("retryButton"));
  layout->addWidget(again, 0, Qt::AlignHCenter);
  return centred(column, parent);
}

QWidget* errorWidget(const QString& message, QWidget* parent) {
  return centred(new kit::Text(message, Typography::titleLarge().withColor(QColor(0xFFF44336))), parent);
}

}  // namespace supply
