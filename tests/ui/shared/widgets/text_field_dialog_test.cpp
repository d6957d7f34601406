// The name dialog refuses an empty name and reports a given one once.

#include "foundation/toast.h"
#include "ui/shared/widgets/text_field_dialog.h"
#include "ui/kit/material/button.h"
#include "widgets_fixture.h"

#include <QLineEdit>
#include <QPointer>

namespace {

using namespace widgets_test;

// Every test starts with the dialog already open over the window; accepted names and notices are
// collected in order.
class DialogTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    QObject::connect(&Toast::hub(), &Toast::Hub::message, &Toast::hub(), [this](const Toast::Message& m) { notices.append(m); });
    dialog = TextFieldDialog::show(window.get(), QStringLiteral("重命名歌单"), [this](const QString& name) { names.append(name); });
  }
  // The connection's context is the hub, not the fixture, so it must be cut here before the
  // captured `this` goes away.
  void TearDown() override { QObject::disconnect(&Toast::hub(), &Toast::Hub::message, &Toast::hub(), nullptr); }
  // Turns null when the dialog is deleted, which is how the tests see that it has closed.
  QPointer<TextFieldDialog> dialog;
  QStringList names;
  QList<Toast::Message> notices;
};

TEST_F(DialogTest, ConfirmWithAnEmptyFieldKeepsTheDialogAndShowsTheNoticeForFourSeconds) {
  dialog->confirmButton()->click();
  ASSERT_FALSE(dialog.isNull());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(names.isEmpty());
  ASSERT_EQ(notices.size(), 1);
  EXPECT_EQ(notices[0].text, QStringLiteral("请输入歌单名称"));
  EXPECT_EQ(notices[0].durationMs, 4000);
  EXPECT_EQ(dialog->field()->placeholderText(), QStringLiteral("请输入歌单名称"));
}

TEST_F(DialogTest, ConfirmWithTextReportsItOnceAndCloses) {
  // This first click meets an empty field and is refused; it must leave nothing in `names`, so the
  // list ends with one name.
  dialog->confirmButton()->click();
  dialog->field()->setText(QStringLiteral("周末"));
  dialog->confirmButton()->click();
  EXPECT_EQ(names, QStringList{QStringLiteral("周末")});
  // The deletion may come later than the click, so it is waited for.
  EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); }));
}

TEST_F(DialogTest, SpacesCountAsAName) {
  // The name is not trimmed: two spaces are not empty and are reported unchanged.
  dialog->field()->setText(QStringLiteral("  "));
  dialog->confirm();
  EXPECT_EQ(names, QStringList{QStringLiteral("  ")});
}

TEST_F(DialogTest, CancelClosesWithoutAName) {
  dialog->field()->setText(QStringLiteral("周末"));
  dialog->cancelButton()->click();
  EXPECT_TRUE(names.isEmpty());
  EXPECT_TRUE(waitUntil([&] { return dialog.isNull(); }));
}

}  // namespace
