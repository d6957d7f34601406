/*
 * Checks that a typed name stores the queued tracks as a list in the database, and that the name
 * field opens, collapses and closes as its button and the pointer demand. A click publishes the
 * field through savelistOverlayEntryProvider, which is where the helpers find it. Return empties
 * that provider at once, but the rows are polled for, since they may arrive later. The last test
 * checks the geometry function alone, without a window.
 */
#include "ui/screens/now_playing/save_playlist.h"

#include "play_list_fixture.h"
#include "support/wait_until.h"

#include <QLineEdit>
#include <QTest>

namespace {

using lumo::test::runTask;
using lumo::test::waitUntil;
using save_playlist::savelistOverlayEntryProvider;

class SaveListTest : public lumo::test::PlayListFixture {
 protected:
  void SetUp() override {
    PlayListFixture::SetUp();
    window = std::make_unique<QWidget>();
    window->resize(1124, 760);
    button = new SaveListWidget([this](bool on) { reports << on; }, window.get());
    // Placed before the window is shown, because showing a window also shows the children it
    // already has.
    button->move(900, 10);
    window->show();
  }
  void TearDown() override {
    // Cleared while the window still exists, so the provider holds no entry when the window is
    // destroyed.
    save_playlist::savelistOverlayEntryProvider().set(QPointer<QWidget>());
    window.reset();
    PlayListFixture::TearDown();
  }
  QLineEdit* field() {
    // Gives null both when the provider is empty and when it holds some other widget, so callers
    // can test for a closed field.
    auto* f = qobject_cast<SaveListField*>(savelistOverlayEntryProvider().read().data());
    return f ? f->field() : nullptr;
  }
  void save(const QString& name) {
    // This click must find the field closed, since a click on an open field collapses it.
    button->click();
    ASSERT_NE(field(), nullptr);
    field()->setText(name);
    QTest::keyClick(field(), Qt::Key_Return);
  }
  // (id, name, tracks) of the user lists, by id.
  QStringList lists() {
    QStringList out;
    // The inner query sorts the titles before they are joined without a separator, so tracks B and
    // A read as "AB". A list without tracks yields NULL, which becomes an empty last part.
    const auto rows = runTask(Database::instance().customSelect(
        QStringLiteral("SELECT c.\"id\", c.\"name\", (SELECT GROUP_CONCAT(a.\"title\", '') FROM "
                       "(SELECT \"title\" FROM \"audios\" WHERE \"category\" = c.\"id\" ORDER BY \"title\") a) AS t "
                       "FROM \"categorys\" c WHERE c.\"id\" >= 100 ORDER BY c.\"id\"")));
    for (const auto& r : rows)
      out << QStringLiteral("%1|%2|%3").arg(r.value("id").toString(), r.value("name").toString(), r.value("t").toString());
    return out;
  }
  std::unique_ptr<QWidget> window;
  SaveListWidget* button = nullptr;
  QList<bool> reports;
};

TEST_F(SaveListTest, EnterStoresTheQueueUnderTheNameExactlyAsTyped) {
  lumo::playListProvider().notifier().set(tracks("AB"), false);
  save(QStringLiteral("晚安"));
  EXPECT_EQ(savelistOverlayEntryProvider().read(), nullptr);  // closed
  ASSERT_TRUE(waitUntil([&] { return lists().size() == 1; }));
  EXPECT_EQ(lists(), QStringList{"100|晚安|AB"});

  // A new name follows the highest id; "" and padded names are names too.
  save(QString());
  save(QStringLiteral("  晚安 "));
  ASSERT_TRUE(waitUntil([&] { return lists().size() == 3; }));
  EXPECT_EQ(lists(), (QStringList{"100|晚安|AB", "101||AB", "102|  晚安 |AB"}));

  // The same name again: the queued tracks join the list, by hash, once each.
  lumo::playListProvider().notifier().set(tracks("BC"), false);
  save(QStringLiteral("晚安"));
  // The queue B, C meets the stored A, B: only C is new, and the list keeps id 100.
  ASSERT_TRUE(waitUntil([&] { return lists().value(0) == "100|晚安|ABC"; }));
}

TEST_F(SaveListTest, TheFieldSitsInThePanelAndCollapsingKeepsTheText) {
  button->click();
  ASSERT_NE(field(), nullptr);
  // The geometry below is the final one, so the opening movement has to end first.
  ASSERT_TRUE(waitUntil([&] { return !button->isMoving(); }));
  QWidget* entry = savelistOverlayEntryProvider().read();
  // That is x 976, width 128 and the full height of 48.
  EXPECT_EQ(entry->geometry(), QRect(1124 - 248 + 100, 106, 248 - 120, 48));
  EXPECT_EQ(reports, QList<bool>{true});
  field()->setText(QStringLiteral("留着"));
  lumo::test::PlayListFixture::snapshot(window.get(), "save_field_open");
  button->click();  // collapse: the same field, the same text
  ASSERT_TRUE(waitUntil([&] { return !button->isMoving(); }));
  // Collapsing shrinks the entry to height 0 but keeps the same widget, which is why the text
  // survives.
  EXPECT_EQ(savelistOverlayEntryProvider().read(), entry);
  EXPECT_EQ(entry->height(), 0);
  button->click();
  EXPECT_EQ(savelistOverlayEntryProvider().read(), entry);
  EXPECT_EQ(field()->text(), QStringLiteral("留着"));

  // Leaving the field empties it and closes it.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(entry, &leave);
  EXPECT_EQ(savelistOverlayEntryProvider().read(), nullptr);
  EXPECT_EQ(reports.last(), false);
  EXPECT_FALSE(button->isOpen());
}

TEST(SaveListGeometry, FollowsTheWindowAndThePanel) {
  EXPECT_EQ(save_playlist::fieldGeometry(1200, 300, 1, false), QRectF(1000, 106, 180, 48));
  // The left edge is 1200 - 300 + 100 = 1000 and the full width 300 - 120 = 180. At progress 0.5
  // the height halves to 24 either way; only the true flag halves the width too, to 90.
  EXPECT_EQ(save_playlist::fieldGeometry(1200, 300, 0.5, true), QRectF(1000, 106, 90, 24));
  EXPECT_EQ(save_playlist::fieldGeometry(1200, 300, 0.5, false), QRectF(1000, 106, 180, 24));
}

}  // namespace
