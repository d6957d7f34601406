#pragma once

// The shared view builders of the screens: cover images, the page fade, and
// the loading, empty and error views.
//
// `buildImage` shows a cover through the kit's avatar image. Its source is a
// text, a track row (its `cover`), or nothing. Nothing (or a track without a
// cover) shows the placeholder on the theme's scrim; an empty text shows the
// placeholder without background. A track of a remote source type whose
// cover is not an http/https address (or an application asset) is shown as
// the placeholder: remote rows never make the program read local files.

#include "ui/kit/theme.h"
#include "ui/kit/material/image.h"
#include "foundation/placeholder_covers.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace supply {

struct ImageOptions {
  std::optional<QColor> backgroundColor{};
  QWidget* child = nullptr;
  std::function<void()> onTap{};
  QString placeholder = lumo::kPlaceholderCover;
  bool useEffect = true;
};

kit::Image* buildImage(const std::optional<QString>& source, std::optional<double> size, double radius,
                       ImageOptions options = {});

// Whether a remote row's cover may be loaded: only http/https addresses and assets.
bool isAllowedRemoteCover(const QString& cover);

// A track row: its cover, checked by its source type (0 = local file).
template <typename Row>
  requires requires(const Row& r) { r.cover; r.sourceType; }
kit::Image* buildImage(const Row& row, std::optional<double> size, double radius, ImageOptions options = {}) {
  std::optional<QString> cover;
  if constexpr (requires { row.cover.has_value(); }) cover = row.cover;
  else if (!row.cover.isNull()) cover = row.cover;
  if (cover && int(row.sourceType) != 0 && !cover->isEmpty() && !isAllowedRemoteCover(*cover)) cover = QString();
  return buildImage(cover, size, radius, std::move(options));
}

// With "animateSpeed" 0 the view itself. Otherwise the view tagged for a
// shared-element flight (the "heroTag" property, read by the router's page
// transition).
QWidget* buildHero(QWidget* view, const QString& tag);
// With "animateSpeed" 0 the view itself; otherwise a Fade of currentDurationValue.
QWidget* buildFade(QWidget* view);

QWidget* loadingWidget(QWidget* parent = nullptr);
QWidget* emptyWidget(const QString& message, QWidget* click = nullptr, QWidget* parent = nullptr);
QWidget* errorWidget(const QString& message = QStringLiteral("Error"), QWidget* parent = nullptr);
// The error view with "重试" under the message (object name "retryButton"),
// for a page that has nothing else to show: `retry` loads it again.
QWidget* errorWidget(const QString& message, std::function<void()> retry, QWidget* parent = nullptr);

}  // namespace supply
