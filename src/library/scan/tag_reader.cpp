#include "library/scan/tag_reader.h"

#include "foundation/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace tag_reader {

namespace {

using ReadFunction = void (*)(const QString*, bool, ReadResult*);

// The TagLib module of the running program, opened at the first read
// (once, whichever thread comes first): beside the program, as the build
// leaves it, or where the install puts it; null when neither opens.
ReadFunction taglibReader() {
  static const ReadFunction read = []() -> ReadFunction {
    QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    folder = folder.isEmpty() ? QCoreApplication::applicationDirPath() : QFileInfo(folder).absolutePath();
    const QString name = QStringLiteral("/liblumo-tags.so");
    const QString places[] = {folder + name,
                              QDir::cleanPath(folder + QLatin1Char('/') + QStringLiteral(LUMO_TAG_MODULE_FROM_BIN)) + name};
    QStringList tried;
    for (const QString& place : places) {
      if (!QFileInfo::exists(place)) continue;
      QLibrary module(place);
      if (const auto found = reinterpret_cast<ReadFunction>(module.resolve("lumo_read_metadata"))) return found;
      tried << QStringLiteral("%1: %2").arg(place, module.errorString());
    }
    if (tried.isEmpty()) tried << QStringLiteral("neither %1 nor %2 exists").arg(places[0], places[1]);
    Log::e(QStringLiteral("tag reader: cannot open the TagLib module: %1").arg(tried.join(QStringLiteral("; "))));
    return nullptr;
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
