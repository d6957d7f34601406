#pragma once

// Process control: the running executable and its arguments, starting a
// new process of a program, and ending this one with an exit code.
//
// The program's one `processControl()` is Qt's: `start` launches detached
// (the new process outlives this one) without a shell, so no argument is
// ever interpreted; `exit` leaves the event loop with the code, so the
// normal teardown after it still runs. Tests install a recording fake.
//
// UI thread only.

#include <QString>
#include <QStringList>

namespace platform {

class ProcessControl {
 public:
  virtual ~ProcessControl() = default;
  virtual QString executablePath() const = 0;
  // The command-line arguments without the program's own name.
  virtual QStringList arguments() const = 0;
  virtual bool start(const QString& program, const QStringList& arguments) = 0;
  virtual void exit(int code) = 0;
};

ProcessControl& processControl();
// Installs `control` (not owned); null restores Qt's.
void setProcessControl(ProcessControl* control);

}  // namespace platform
