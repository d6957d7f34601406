/*
 * Answers process queries and starts or ends processes through Qt, unless a replacement is
 * installed.
 */
#include "platform/process_control.h"

#include <QCoreApplication>
#include <QProcess>

namespace platform {

namespace {

class QtProcessControl final : public ProcessControl {
 public:
  QString executablePath() const override { return QCoreApplication::applicationFilePath(); }
  QStringList arguments() const override { return QCoreApplication::arguments().mid(1); }
  bool start(const QString& program, const QStringList& arguments) override {
    return QProcess::startDetached(program, arguments);
  }
  void exit(int code) override { QCoreApplication::exit(code); }
};

ProcessControl*& installed() {
  static ProcessControl* control = nullptr;
  return control;
}

}  // namespace

// The pointer is checked on each call, so a replacement takes effect at once. It must outlive its
// installation, because only its address is kept.
ProcessControl& processControl() {
  static QtProcessControl qt;
  return installed() ? *installed() : qt;
}

void setProcessControl(ProcessControl* control) { installed() = control; }

}  // namespace platform
