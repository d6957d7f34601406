#pragma once

// Saves a picture of a widget under <build>/screens/ for a reviewer to look
// at, and returns it.

#include <QDir>
#include <QImage>
#include <QWidget>

namespace lumo::test {

inline QImage snapshot(QWidget* w, const QString& name) {
  const QImage image = w->grab().toImage();
  const QString folder = qEnvironmentVariable("LUMO_BUILD_DIR") + QStringLiteral("/screens");
  QDir().mkpath(folder);
  image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
  return image;
}

}  // namespace lumo::test
