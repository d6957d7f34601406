// translations/lumo_en.ts against the sources: lupdate is run over src/
// into a copy of the file, so a Chinese text without an English one comes
// out as a new unfinished entry and a text gone from the sources as a
// vanished one. Either fails, and so does an entry left unfinished or empty.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// Runs lupdate on a writable copy of the committed translation file and sorts the resulting
// entries into four lists, each of which must end up empty. The committed file is parsed as well,
// since only a comparison of the two shows which entries lupdate has just added. Both go through
// the same reader, which flattens contexts and messages into one list.
struct Entry {
  QString context, source, translation, type;
};

// Relies on the order of elements in a .ts file: the name comes before its messages, and the
// source before its translation. The translation therefore completes an entry.
QList<Entry> readEntries(const QString& path) {
  QList<Entry> entries;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return entries;
  QXmlStreamReader xml(&f);
  QString context;
  Entry e;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == u"name")
      context = xml.readElementText();
    else if (xml.name() == u"message")
      e = {context, {}, {}, {}};
    else if (xml.name() == u"source")
      e.source = xml.readElementText();
    else if (xml.name() == u"translation") {
      // A finished entry has no type attribute, which reads as an empty string.
      e.type = xml.attributes().value(QStringLiteral("type")).toString();
      // A child element here, such as a plural form, is a reader error and fails the check after
      // the loop.
      e.translation = xml.readElementText();
      entries.append(e);
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return entries;
}

QString describe(const Entry& e) {
  return QStringLiteral("%1 / \"%2\" -> \"%3\"").arg(e.context, e.source, e.translation);
}

TEST(TranslationFile, EveryTextOfTheSourcesHasAFinishedEnglishEntry) {
  const QDir root(qEnvironmentVariable("LUMO_SOURCE_DIR"));
  const QString committed = root.filePath(QStringLiteral("translations/lumo_en.ts"));
  ASSERT_TRUE(QFile::exists(committed));
  QTemporaryDir dir;
  const QString copy = dir.filePath(QStringLiteral("lumo_en.ts"));
  ASSERT_TRUE(QFile::copy(committed, copy));
  // QFile::copy carries the permissions over, so a read-only checkout would leave lupdate unable
  // to write.
  QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

  QProcess lupdate;
  lupdate.setWorkingDirectory(root.path());
  lupdate.start(QStringLiteral(LUMO_LUPDATE),
                {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                 root.filePath(QStringLiteral("src")), QStringLiteral("-ts"), copy});
  ASSERT_TRUE(lupdate.waitForFinished(120000));
  ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

  const QList<Entry> entries = readEntries(copy);
  // Guards the four checks below, which would all pass on an empty list.
  EXPECT_GT(entries.size(), 100);
  QStringList missing, unfinished, vanished, empty;
  const QList<Entry> before = readEntries(committed);
  for (const Entry& e : entries) {
    const bool known = std::any_of(before.begin(), before.end(),
                                   [&](const Entry& b) { return b.context == e.context && b.source == e.source; });
    // Tested first because lupdate marks a new entry unfinished too.
    if (!known)
      missing.append(describe(e));
    else if (e.type == u"unfinished")
      unfinished.append(describe(e));
    else if (e.type == u"vanished" || e.type == u"obsolete")
      vanished.append(describe(e));
    else if (e.translation.trimmed().isEmpty())
      empty.append(describe(e));
  }
  EXPECT_TRUE(missing.isEmpty()) << "texts of the sources missing from lumo_en.ts (build the target lupdate, "
                                    "then translate them):\n"
                                 << missing.join(u'\n').toStdString();
  EXPECT_TRUE(unfinished.isEmpty()) << "unfinished entries:\n" << unfinished.join(u'\n').toStdString();
  EXPECT_TRUE(vanished.isEmpty()) << "entries whose text left the sources:\n" << vanished.join(u'\n').toStdString();
  EXPECT_TRUE(empty.isEmpty()) << "empty translations:\n" << empty.join(u'\n').toStdString();
}

}  // namespace
