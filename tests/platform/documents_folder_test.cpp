// The host's documents folder: the variable XDG_DOCUMENTS_DIR set in the
// environment wins over what Qt reads from user-dirs.dirs.

#include "platform/documents_folder.h"

#include "support/temp_home.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Puts the variable back as the test main left it.
class EnvironmentDocuments {
 public:
  EnvironmentDocuments() : saved_(qgetenv("XDG_DOCUMENTS_DIR")) {}
  ~EnvironmentDocuments() { qputenv("XDG_DOCUMENTS_DIR", saved_); }

 private:
  QByteArray saved_;
};

TEST(DocumentsFolder, TheVariableInTheEnvironmentWinsWhenItIsAnAbsoluteFolder) {
  EnvironmentDocuments restore;
  QTemporaryDir other;
  ASSERT_TRUE(other.isValid());
  const QString fromQt = [] {
    QString p = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return p.isEmpty() ? QDir::homePath() + QStringLiteral("/Documents") : p;
  }();
  ASSERT_NE(fromQt, other.path());
  const struct {
    const char* name;
    QByteArray value;
    QString expected;
  } cases[] = {
      {"an absolute folder", other.path().toUtf8(), other.path()},
      {"with a trailing slash", (other.path() + QStringLiteral("/")).toUtf8(), other.path()},
      {"empty", QByteArray(), fromQt},
      {"relative", QByteArrayLiteral("alt-docs"), fromQt},
  };
  for (const auto& c : cases) {
    qputenv("XDG_DOCUMENTS_DIR", c.value);
    EXPECT_EQ(platform::makeHostDocumentsFolder()->path(), c.expected) << c.name;
  }
}

}  // namespace
