#pragma once

// Shared set-up of the lyric screens' tests: a settings file of their own,
// the kit's fonts, a light theme without animation, the one player with a
// null audio output, and helpers to make lines and save pictures.

#include "lyrics/krc.h"
#include "lyrics/lrc.h"
#include "lyrics/lyric_tool.h"
#include "lyrics/qrc.h"
#include "foundation/storage.h"
#include "ui/kit/theme.h"
#include "ui/kit/control_kit/typography.h"
#include "playback/play_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace lyric_test {

using std::chrono::milliseconds;

class LyricScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Shared::init(dir.filePath(QStringLiteral("settings.ini")));
    sAnimateSpeed().set(0);
    Typography::init();
    Theme::instance().apply(themeFor(QColor(0xFF2196F3), Brightness::light), false);
    play_service::configurePlayer({QStringLiteral("null")});
    lumo::lyricProvider().set(lumo::LyricTool::empty());
  }
  void TearDown() override { play_service::disposePlayer(); }
  QTemporaryDir dir;
};

inline lumo::LyricLinePtr lrcLine(qint64 start, const QString& content, bool blank = false, qint64 length = 0) {
  return std::make_shared<lumo::LrcLine>(milliseconds(start), content, blank, milliseconds(length));
}

inline lumo::LyricLinePtr syncLine(qint64 start, qint64 length, QList<lumo::SyncLyricWord> words,
                                   std::optional<QString> translation = std::nullopt) {
  auto line = std::make_shared<lumo::QrcLine>(milliseconds(start), milliseconds(length), std::move(words));
  line->translation = std::move(translation);
  return line;
}

inline lumo::SyncLyricWord word(qint64 start, qint64 length, const QString& text) {
  return {milliseconds(start), milliseconds(length), text};
}

inline lumo::LyricToolPtr toolOf(const lumo::Lyric& lyric) { return std::make_shared<lumo::LyricTool>(lyric); }

// Lays out and shows `w` off screen at `size` on black, then grabs it.
inline QImage grab(QWidget* w, QSize size) {
  w->resize(size);
  QPalette palette = w->palette();
  palette.setColor(QPalette::Window, Qt::black);
  w->setPalette(palette);
  w->setAutoFillBackground(true);
  w->setAttribute(Qt::WA_DontShowOnScreen);
  w->show();
  QCoreApplication::processEvents();
  return w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Saves a picture of a screen state for review under the build folder.
inline void save(const QImage& image, const QString& name) {
  const QString root = qEnvironmentVariable("LUMO_BUILD_DIR", QStringLiteral("."));
  QDir().mkpath(root + QStringLiteral("/screens/lyric"));
  image.save(root + QStringLiteral("/screens/lyric/") + name + QStringLiteral(".png"));
}

// The brightest red level in a rectangle of `image` (white drawn on black
// at opacity a reads as a x 255).
inline int maxLevel(const QImage& image, const QRect& r) {
  int best = 0;
  const QRect c = r.intersected(image.rect());
  for (int y = c.top(); y <= c.bottom(); ++y)
    for (int x = c.left(); x <= c.right(); ++x) best = std::max(best, qRed(image.pixel(x, y)));
  return best;
}

}  // namespace lyric_test
