/*
 * Tests the rules and pixels of a single lyric line. The LyricTileRules tests call plain functions
 * for word fill, dot opacity and edge fade and check them against worked numbers. The
 * LyricTileTest tests build tiles, give them a width and often a playing position, then read back
 * their sizes, texts or grabbed pixels. Real playback is needed only where timers are tested:
 * ScopedTone drives the one shared player, and the tiles react to its state. Elsewhere the
 * position is set by hand, after stopping the sampler if the tile has one running, so the numbers
 * stay exact.
 */
#include "ui/screens/lyric/lyric_tile.h"

#include "lyric_fixture.h"
#include "library/audio_files.h"
#include "playback/play_link.h"
#include "support/wait_until.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

using namespace lyric_test;
using lyric_tile::Variant;

namespace {

class LyricTileTest : public LyricScreenTest {};

// A tone playing through the one player (null output) for the test's length.
class ScopedTone {
 public:
  // The source is set only if the file could be written. A failure here shows up later, as plays()
  // returning false, so a test has to assert plays() before relying on the tone.
  ScopedTone() {
    file_ = dir_.filePath(QStringLiteral("tone.wav"));
    if (lumo::test::makeSine(file_, 30.0)) play_service::player().setSource(file_);
  }
  // The player outlives this object, so it is stopped here. The destructor body runs before the
  // members go, so playback stops before dir_ deletes the file being played.
  ~ScopedTone() { play_service::player().stop(); }
  // Waits on the published state instead of reading it once, because the player reports playing
  // some time after setSource().
  bool plays() const {
    return lumo::test::waitUntil([] { return play_service::playerStatesProvider().read().playing; });
  }
  bool pauses() const {
    play_service::player().pause();
    return lumo::test::waitUntil([] { return !play_service::playerStatesProvider().read().playing; });
  }

 private:
  QTemporaryDir dir_;
  QString file_;
};

// The fraction is (position - start) / length, cut to 0..1: (1250 - 1000) / 1000 = 0.25. A zero
// length cannot be divided by, so the last three rows pin that case to a plain comparison, lit
// only once the position is past the start.
TEST(LyricTileRules, WordFillFollowsTheSungShareOfTheWord) {
  struct Case {
    qint64 start, length, position;
    double fraction;
  };
  const Case cases[] = {
      {1000, 1000, 1250, 0.25},  // a quarter of the word sung
      {1000, 1000, 900, 0.0},    // not begun
      {1000, 1000, 1000, 0.0},
      {1000, 1000, 2000, 1.0},
      {1000, 1000, 9000, 1.0},   // long over: cut to 1
      {1000, 0, 1000, 0.0},      // zero length: faint at exactly its start
      {1000, 0, 1001, 1.0},      // and fully lit after it
      {1000, 0, 999, 0.0},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(lyric_tile::wordFraction(word(c.start, c.length, QStringLiteral("w")), c.position), c.fraction)
        << c.start << " " << c.length << " " << c.position;
}

// The list's fade applied row by row leaves exactly the pixels of the
// gradient drawn over the changed area in destination-in mode, whatever
// part of the list changed.
TEST(LyricTileRules, EdgeFadeLeavesTheGradientsPixels) {
  struct Case {
    const char* what;
    int height;
    QRect area;
  };
  // At height 760 the fading bands are rows 0 to 227 and 532 to 759. Rows 200 to 259 and 520 to
  // 549 therefore each cross a band's inner end, while rows 300 to 349 touch neither band and must
  // stay as they were.
  const Case cases[] = {
      {"the whole list", 760, QRect(0, 0, 97, 760)},
      {"a word in the middle", 760, QRect(10, 300, 60, 50)},
      {"across the top band's end", 760, QRect(5, 200, 40, 60)},
      {"across the bottom band's start", 760, QRect(0, 520, 97, 30)},
      {"the last rows", 761, QRect(3, 740, 20, 21)},
      {"a short list", 40, QRect(0, 0, 97, 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QImage image(97, c.height, QImage::Format_ARGB32_Premultiplied);
    // The fixed seed gives the same pixels on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        // In a premultiplied image no colour channel may exceed alpha. bounded() excludes its
        // upper limit, so a + 1 allows 0 to a, and still works when a is 0.
        const int a = random.bounded(256);
        image.setPixel(x, y, qRgba(random.bounded(a + 1), random.bounded(a + 1), random.bounded(a + 1), a));
      }
    QImage expected = image;
    {
      QPainter p(&expected);
      p.setClipRect(c.area);
      // The gradient spans the whole list, not the changed area, so a row gets the same fade
      // whichever part is redrawn.
      QLinearGradient g(QPointF(0, 0), QPointF(0, c.height));
      g.setColorAt(0, QColor(0, 0, 0, 0));
      g.setColorAt(0.3, QColor(0, 0, 0, 255));
      g.setColorAt(0.7, QColor(0, 0, 0, 255));
      g.setColorAt(1, QColor(0, 0, 0, 0));
      // This mode multiplies what is already in the image by the alpha of the source, so the black
      // of the gradient's stops never shows.
      p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      // The bands round outwards so that a partly faded row is included: at height 761, 0.3 gives
      // 228.3 and so 229 rows, and 0.7 gives 532.7 and so a start at row 532. Between them the
      // gradient is opaque and would change nothing.
      const QRect bands[] = {QRect(0, 0, 97, int(std::ceil(0.3 * c.height))),
                             QRect(0, int(0.7 * c.height), 97, c.height - int(0.7 * c.height))};
      for (const QRect& band : bands)
        if (const QRect part = band & c.area; !part.isEmpty()) p.fillRect(part, g);
    }
    lyric_tile::EdgeFade(c.height, 1.0, c.height).apply(image, c.area);
    // Counts over the whole image, not just the area, so a fade that writes outside the changed
    // area fails too. No tolerance is allowed.
    int differing = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) differing += image.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
  }
}

// The expected values follow 0.05 + 0.95 * share, where share is progress * 3 - k cut to 0..1. At
// progress 0.5 that is 1.5, 0.5 and -0.5, which gives 1.0, 0.525 and 0.05.
TEST(LyricTileRules, DotsFillOneThirdOfTheGapEach) {
  struct Case {
    double progress;
    double dots[3];
  };
  const Case cases[] = {
      {0.5, {1.0, 0.525, 0.05}},
      {0.0, {0.05, 0.05, 0.05}},
      {1.0, {1.0, 1.0, 1.0}},
      {1.0 / 6, {0.525, 0.05, 0.05}},
  };
  for (const auto& c : cases)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(lyric_tile::dotOpacity(c.progress, k), c.dots[k], 1e-9) << c.progress << " " << k;
}

TEST_F(LyricTileTest, GapTileOnlyForGapsOverFiveSeconds) {
  struct Case {
    const char* name;
    lumo::LyricLinePtr line;
    Variant variant;
    bool current;
    bool gap;
    QSize size;
  };
  // The limit is strict: 5000 ms is no gap, 5001 ms is one. Rows without a gap leave the size as
  // {}, which is an invalid QSize and is not read below.
  const Case cases[] = {
      {"blank 5.000 s, current", lrcLine(1000, QString(), true, 5000), Variant::list, true, false, {}},
      {"blank 5.001 s, current", lrcLine(1000, QString(), true, 5001), Variant::list, true, true, {80, 40}},
      {"blank 5.001 s, not current", lrcLine(1000, QString(), true, 5001), Variant::list, false, false, {}},
      {"blank 5.001 s, top bar", lrcLine(1000, QString(), true, 5001), Variant::topBar, true, true, {80, 36}},
      {"wordless 5.000 s, list", syncLine(1000, 5000, {}), Variant::list, true, false, {}},
      {"wordless 5.000 s, top bar", syncLine(1000, 5000, {}), Variant::topBar, true, false, {}},
      {"wordless 8 s, list", syncLine(1000, 8000, {}), Variant::list, true, true, {80, 40}},
  };
  for (const auto& c : cases) {
    LyricLineTile tile(c.line, c.variant, c.current);
    EXPECT_EQ(tile.shows() == LyricLineTile::Shows::gap, c.gap) << c.name;
    if (c.gap) {
      // An assertion that ends the test, because the next lines dereference the pointer.
      ASSERT_NE(tile.gapTile(), nullptr) << c.name;
      EXPECT_EQ(tile.gapTile()->size(), c.size) << c.name;
      EXPECT_EQ(tile.heightForWidth(400), c.size.height()) << c.name;
    } else {
      EXPECT_EQ(tile.heightForWidth(400), 0) << c.name;  // an empty box
    }
  }
}

TEST_F(LyricTileTest, TranslationsStackAboveInTheListAndOnlyTheFirstGoesBelowInTheTopBar) {
  const auto line = lrcLine(0, QStringLiteral("A┃B┃C"));
  LyricLineTile list(line, Variant::list, true);
  // Texts are listed from top to bottom, so in the list the original "A" comes last, nearest the
  // place where the next line follows.
  EXPECT_EQ(list.texts(), (QStringList{"C", "B", "A"}));
  LyricWidgetTile top(line);
  EXPECT_EQ(top.texts(), (QStringList{"A", "B"}));
  save(grab(&list, {480, list.heightForWidth(480)}), QStringLiteral("tile_list_translations"));
}

TEST_F(LyricTileTest, CurrentLineIsLargerAndBrighterThanTheOthers) {
  const auto line = lrcLine(0, QStringLiteral("Hello┃你好"));
  LyricLineTile current(line, Variant::list, true);
  LyricLineTile other(line, Variant::list, false);
  // The font is fitted to the width the tile has, so both tiles get their width before their sizes
  // are read.
  current.resize(600, current.heightForWidth(600));
  other.resize(600, other.heightForWidth(600));
  EXPECT_EQ(current.fontSizes(), (QList<double>{14, 36}));
  EXPECT_EQ(other.fontSizes(), (QList<double>{14, 24}));
  EXPECT_EQ(current.padding(), QMargins(12, 24, 12, 24));
  const QImage a = grab(&current, current.size());
  const QImage b = grab(&other, other.size());
  // White at 0.9 against 0.3: the brightest pixel of the dim line is far fainter.
  EXPECT_GE(maxLevel(a, a.rect()), 220);
  // 0.3 * 255 is 76.5, and the 3 leaves room for rounding.
  EXPECT_LE(maxLevel(b, b.rect()), 0.3 * 255 + 3);
  // The glow reaches past the glyphs into the padding.
  EXPECT_GT(maxLevel(a, QRect(0, a.height() - 10, a.width(), 10)), 0);
  // The last 10 rows lie inside the bottom padding, where no glyph reaches, so any light there
  // would be glow. Only the current line may have it.
  EXPECT_EQ(maxLevel(b, QRect(0, b.height() - 10, b.width(), 10)), 0);
  save(a, QStringLiteral("tile_list_current"));
  save(b, QStringLiteral("tile_list_other"));
}

TEST_F(LyricTileTest, OverLongLineShrinksToTwelveThenWraps) {
  const QString longText = QStringLiteral("这是一行非常非常长的歌词 ").repeated(12);
  LyricLineTile tile(lrcLine(0, longText), Variant::list, false);
  tile.resize(300, tile.heightForWidth(300));
  // The last size is that of the original text, which stands lowest. 12 is the floor: beyond it
  // the line wraps instead of shrinking further, while the short line below keeps the full 24.
  EXPECT_EQ(tile.fontSizes().last(), 12);
  // 48 for the padding above and below plus 26.4 for two rows of 12 at a line height of 1.1, so
  // 74.4 in all.
  EXPECT_GT(tile.heightForWidth(300), 24 + 24 + 2 * 12 * 1.1);  // more than one line
  LyricLineTile shortTile(lrcLine(0, QStringLiteral("短")), Variant::list, false);
  shortTile.resize(300, shortTile.heightForWidth(300));
  EXPECT_EQ(shortTile.fontSizes().last(), 24);
}

TEST_F(LyricTileTest, SungWordIsLitOverItsElapsedShareWithAHardEdge) {
  // One wide word of 1000 ms from 1 s, and words before and after it.
  const auto line = syncLine(0, 4000,
                             {word(0, 1000, QStringLiteral("一二")), word(1000, 1000, QStringLiteral("WWWWWWWW")),
                              word(2000, 1000, QStringLiteral("三四"))});
  LyricLineTile tile(line, Variant::list, true);
  ASSERT_EQ(tile.shows(), LyricLineTile::Shows::syncCurrent);
  EXPECT_EQ(tile.padding(), QMargins(24, 12, 24, 12));
  // Showing the tile lays out its word row, which the rectangles below depend on.
  grab(&tile, {900, tile.heightForWidth(900)});
  // The test sets the position itself.
  tile.sampler()->stop();
  tile.setPosition(1250);
  const QImage img = tile.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  // wordRect() is relative to the word row, so the tile's left and top padding are added to get
  // tile coordinates.
  const QRect w = tile.wordRow()->wordRect(1).translated(24, 12).toRect();
  const int quarter = w.left() + w.width() / 4;
  // Lit (alpha near 255) left of the quarter, faint (0.1) right of it.
  EXPECT_GE(maxLevel(img, QRect(w.left(), w.top(), quarter - w.left() - 2, w.height())), 230);
  EXPECT_LE(maxLevel(img, QRect(quarter + 2, w.top(), w.right() - quarter - 2, w.height())), 0.1 * 255 + 3);
  // The word before is fully lit, the one after all faint.
  const QRect before = tile.wordRow()->wordRect(0).translated(24, 12).toRect();
  const QRect after = tile.wordRow()->wordRect(2).translated(24, 12).toRect();
  EXPECT_GE(maxLevel(img, before), 230);
  EXPECT_LE(maxLevel(img, after), 0.1 * 255 + 3);
  save(img, QStringLiteral("tile_words_quarter"));

  struct Case {
    qint64 position;
    bool lit;
  };
  // -500 is before the first word. 3500 is after the last word ends at 3000 but still inside the
  // line, which must stay lit until it is over.
  for (const Case c : {Case{-500, false}, Case{3500, true}}) {
    tile.setPosition(c.position);
    const QImage all = tile.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    save(all, QStringLiteral("tile_words_at_%1").arg(c.position));
    const int alpha = maxLevel(all, all.rect());
    if (c.lit) EXPECT_GE(alpha, 230) << c.position;
    else EXPECT_LE(alpha, 0.1 * 255 + 3) << c.position;
  }
}

// The sung line is drawn from its text once a size (all faint, all lit);
// a new position copies between the two, and shows what drawing the line
// at that position shows.
TEST_F(LyricTileTest, TheSungLineCopiesBetweenTwoPicturesOfIt) {
  const auto line = syncLine(0, 4000,
                             {word(0, 1000, QStringLiteral("一二")), word(1000, 1000, QStringLiteral("WWWWWWWW")),
                              word(2000, 1000, QStringLiteral("三四"))});
  for (const Variant variant : {Variant::topBar, Variant::list}) {
    SCOPED_TRACE(int(variant));
    // A new tile for each variant, so its drawn count starts afresh.
    LyricLineTile tile(line, variant, true);
    ASSERT_EQ(tile.shows(), LyricLineTile::Shows::syncCurrent);
    grab(&tile, {900, tile.heightForWidth(900)});
    tile.sampler()->stop();
    // One position before the line, at least one inside each of the three words, and one after the
    // last word.
    for (const qint64 position : {qint64(-500), qint64(250), qint64(1250), qint64(1700), qint64(2600), qint64(3500)}) {
      SCOPED_TRACE(position);
      tile.setPosition(position);
      // The tile over its window's black; against the line drawn at that
      // position into a picture of its own (as the tile keeps its other
      // lines) and laid over the same black.
      const QImage shown = tile.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
      QImage drawn(shown.size(), QImage::Format_ARGB32_Premultiplied);
      drawn.fill(Qt::transparent);
      QPainter p(&drawn);
      tile.look().paint(p, tile.size(), position, Theme::scheme().primary, Theme::scheme().secondary);
      // The painter has to end before its image is drawn into another one.
      p.end();
      QImage direct(shown.size(), QImage::Format_ARGB32_Premultiplied);
      direct.fill(Qt::black);
      QPainter over(&direct);
      over.drawImage(0, 0, drawn);
      over.end();
      EXPECT_EQ(shown, direct);
    }
    // Six positions and several grabs later the text has still been drawn once. A higher count
    // means a position change redraws the glyphs.
    EXPECT_EQ(tile.sungDrawnCount(), 1);
  }
}

// Samples only while shown and playing: a paused player moves no word, and
// the top bar shows on every screen.
TEST_F(LyricTileTest, OnlyTheShownCurrentWordLineSamplesThePositionWhileThePlayerPlays) {
  const auto line = syncLine(0, 3000, {word(0, 1000, QStringLiteral("a"))});
  LyricLineTile current(line, Variant::list, true);
  LyricLineTile other(line, Variant::list, false);
  EXPECT_EQ(other.sampler(), nullptr);
  ASSERT_NE(current.sampler(), nullptr);
  EXPECT_FALSE(current.sampler()->isActive());
  grab(&current, {400, 80});
  EXPECT_FALSE(current.sampler()->isActive()) << "nothing plays";
  // Declared after the tiles, so it is destroyed first and the player stops while they still
  // exist.
  ScopedTone tone;
  ASSERT_TRUE(tone.plays());
  EXPECT_TRUE(current.sampler()->isActive());
  // Hiding and showing must take effect at once, with no event loop run in between, although the
  // player keeps playing.
  current.hide();
  EXPECT_FALSE(current.sampler()->isActive());
  current.show();
  EXPECT_TRUE(current.sampler()->isActive());
  ASSERT_TRUE(tone.pauses());
  EXPECT_FALSE(current.sampler()->isActive());
}

TEST_F(LyricTileTest, GapControllerFollowsThePositionAndEndsAtTheGapsEnd) {
  // The gap runs from 10000 to 18000 ms, so 14000 is (14000 - 10000) / 8000 = 0.5, and 9000 is cut
  // to 0.
  const auto gap = lrcLine(10000, QString(), true, 8000);
  LyricTransitionTileController c(gap);
  c.start();
  EXPECT_TRUE(c.isTicking());
  EXPECT_TRUE(c.isListening());
  c.updateProgress(14000);
  EXPECT_DOUBLE_EQ(c.progress(), 0.5);
  c.updateProgress(12000);  // a seek backwards lowers it again
  EXPECT_DOUBLE_EQ(c.progress(), 0.25);
  c.updateProgress(9000);
  EXPECT_DOUBLE_EQ(c.progress(), 0.0);
  // Breathing: 1/180 a frame, turning at 1.
  for (int i = 0; i < 180; ++i) c.tick();
  EXPECT_NEAR(c.factor(), 1.0, 1e-9);
  // The tick that finds the factor at 1 only turns the direction. The factor falls from the tick
  // after it.
  c.tick();
  EXPECT_EQ(c.direction(), -1);
  EXPECT_NEAR(c.factor(), 1.0, 1e-9);
  c.tick();
  EXPECT_NEAR(c.factor(), 1.0 - 1.0 / 180, 1e-9);
  // Reaching the end disposes the controller for good: the 11000 below would otherwise give 0.125,
  // but progress stays at 1.
  c.updateProgress(18000);
  EXPECT_TRUE(c.isDisposed());
  EXPECT_FALSE(c.isTicking());
  EXPECT_FALSE(c.isListening());
  c.updateProgress(11000);  // ended for good
  EXPECT_DOUBLE_EQ(c.progress(), 1.0);
}

TEST_F(LyricTileTest, GapTileStartsItsControllerWhenShownAndPausesItWhenHidden) {
  LyricLineTile tile(lrcLine(10000, QString(), true, 8000), Variant::list, true);
  auto* gap = tile.gapTile();
  ASSERT_NE(gap, nullptr);
  // The controller does not exist until the tile is first shown, so code that uses it must allow
  // for null.
  EXPECT_EQ(gap->controller(), nullptr);
  grab(&tile, {400, 40});
  ASSERT_NE(gap->controller(), nullptr);
  EXPECT_FALSE(gap->controller()->isTicking()) << "nothing plays: the dots stand";
  ScopedTone tone;
  ASSERT_TRUE(tone.plays());
  EXPECT_TRUE(gap->controller()->isTicking());
  EXPECT_TRUE(gap->controller()->isListening());
  ASSERT_TRUE(tone.pauses());
  EXPECT_FALSE(gap->controller()->isTicking());
  // The player is paused and the dots do not tick, so the factor stays the same between the grab
  // and the radius worked out from it.
  gap->controller()->updateProgress(14000);
  const QImage img = tile.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  save(img, QStringLiteral("tile_gap_half"));
  // The radius breathes between 6 and 7, and the centres move with it: at factor 0 they are at x =
  // 18, 36 and 54.
  const double r = 6 + gap->controller()->factor();
  // Dot centres (r, 8), (4r, 8), (7r, 8) from (12, 18): alpha 1.0, 0.525, 0.05.
  EXPECT_NEAR(qRed(img.pixel(int(12 + r), 26)), 255, 3);
  // White dots over black make the red level the opacity times 255, here about 134, and about 13
  // for the last dot.
  EXPECT_NEAR(qRed(img.pixel(int(12 + 4 * r), 26)), 0.525 * 255, 3);
  EXPECT_NEAR(qRed(img.pixel(int(12 + 7 * r), 26)), 0.05 * 255, 3);
  tile.hide();
  // Hiding stops the controller but keeps it, so the pointer is still valid here.
  EXPECT_FALSE(gap->controller()->isTicking());
  EXPECT_FALSE(gap->controller()->isListening());
}

}  // namespace
