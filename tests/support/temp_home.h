#pragma once

// Redirects HOME, the XDG folders and Qt's standard locations into a fresh
// temporary folder for the whole test process, so settings, the database and
// data folders of a test never touch the real ones.

#include <QString>
#include <QTemporaryDir>

namespace lumo::test {

class TempHome {
 public:
  // Called once by the test main before the application object exists.
  static void installProcessWide();

  // The redirected home folder of this process.
  static QString home();
  // home() + "/Documents": what the program takes as the documents folder.
  static QString documents();
};

// Path of a file under the source tree (`tests/fixtures/...`).
QString sourcePath(const QString& relative);

}  // namespace lumo::test
