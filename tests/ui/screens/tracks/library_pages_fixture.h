#pragma once

// The library screens over a real library database, a player with null
// output, the light theme without animation and a window of their own.

#include "library/library_fixture.h"
#include "ui/kit/theme.h"
#include "ui/kit/control_kit/typography.h"
#include "ui/kit/material/text.h"
#include "playback/play_service.h"
#include "ui/shared/supply/radius.h"
#include "support/snapshot.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <functional>

namespace lumo::test {

class LibraryPagesTest : public LibraryTest {
 public:
  static void SetUpTestSuite() { play_service::configurePlayer({QStringLiteral("null")}); }

  void SetUp() override {
    LibraryTest::SetUp();
    seams.fill(library::installedPlayback(), nullptr);  // the in-memory port
    Typography::init();
    sAnimateSpeed().set(0);
    Theme::instance().apply(themeFor(QColor(0xFF2196F3), Brightness::light), false);
    playProvider().set(Audio::empty());
    playListProvider().notifier().set({}, false);
    playWidthProvider().set(300);
    library::letterProvider().set(std::nullopt);
    for (auto t : {MusicType::all, MusicType::recent, MusicType::genre, MusicType::album, MusicType::artist,
                   MusicType::alist, MusicType::local})
      library::selectedProvider(t).set(std::nullopt);
    window = std::make_unique<QWidget>();
    window->resize(1000, 700);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
  }
  void TearDown() override {
    window.reset();
    LibraryTest::TearDown();
  }

  // Puts `w` in the window, filling it.
  template <typename W>
  W* place(W* w) {
    w->setParent(window.get());
    w->setGeometry(window->rect());
    w->show();
    return w;
  }

  static QImage snapshot(QWidget* w, const QString& name) { return lumo::test::snapshot(w, name); }

  // The texts of every visible label and button under `w`.
  static QStringList textsUnder(QWidget* w) {
    QStringList out;
    for (QWidget* c : w->findChildren<QWidget*>()) {
      if (!c->isVisibleTo(w)) continue;
      if (auto* t = qobject_cast<kit::Text*>(c)) out << t->text();
      else if (auto* l = qobject_cast<QLabel*>(c)) out << l->text();
    }
    return out;
  }

  static bool wait(const std::function<bool()>& done, int timeoutMs = 10000) {
    return QTest::qWaitFor(done, timeoutMs);
  }

  std::unique_ptr<QWidget> window;
};

}  // namespace lumo::test
