#include "library/scan/tag_reader.h"

#include "foundation/log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

namespace tag_reader {

namespace {

using ReadFunction = void (*)(const QString*, bool, ReadResult*);

// The TagLib module beside the running program, opened at the first read
// (once, whichever thread comes first); null when it cannot be.
ReadFunction taglibReader() {
  static const ReadFunction read = []() -> ReadFunction {
    QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    folder = folder.isEmpty() ? QCoreApplication::applicationDirPath() : QFileInfo(folder).absolutePath();
    QLibrary module(folder + QStringLiteral("/liblumo-tags.so"));
    const auto found = reinterpret_cast<ReadFunction>(module.resolve("lumo_read_metadata"));
    if (!found)
      Log::e(QStringLiteral("tag reader: cannot open the TagLib module %1: %2")
                 .arg(module.fileName(), module.errorString()));
    return found;
  }();
  return read;
}

}  // namespace

ReadResult readMetadata(const QString& path, bool withPictures) {
  ReadResult result;
  if (const ReadFunction read = taglibReader()) read(&path, withPictures, &result);
  return result;  // without the module: unreadable, as the error above says
}

}  // namespace tag_reader
