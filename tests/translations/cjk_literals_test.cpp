// Every Chinese text the program shows goes through tr()/translate(), so
// that translations/lumo_en.ts can give it in English. This scan reads the
// sources for string literals holding CJK characters and fails on any that
// stands outside a translation call, a log call (logs are for us, not
// shown) or the short list of single literals below, each with its reason.
// The English tour (scripts/tour) checks the same on screen.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Chinese literals that are data, not interface texts: one literal of one
// file each, with the reason it is not shown in the interface's language.
// Keep this short; a whole file is never allowed (a text added to it later
// would pass unseen).
struct Allowed {
  const char* path;
  const char* literal;
  const char* why;
};
const Allowed kAllowed[] = {
    // The program's name where it is a name: for the sound server, for the
    // desktop before any setting is read, and the client name the Subsonic
    // protocol sends.
    {"src/playback/audio_player.cpp", "露默音乐", "the program's name for the sound server"},
    {"src/app/main.cpp", "露默音乐", "the program's name, set before the settings are read"},
    {"src/api/subsonic/subsonic_request.h", "露默音乐", "the client name the Subsonic protocol sends"},
    // The choice's own name, stored as the setting's value.
    {"src/foundation/language.h", "中文", "a language's name in its own script"},
    // A setting's default value: what the user may change, shown as stored.
    {"src/foundation/storage.cpp", "开发者", "the default of the setting makerName"},
    // The names the library gives a track without album or artist: data the
    // pages compare against, not texts they show.
    {"src/ui/screens/detail/album_detail.cpp", "未知专辑", "the library's name for no album"},
    {"src/ui/screens/detail/artist_detail.cpp", "未知艺人", "the library's name for no artist"},
    // A character whose first use builds the pinyin tables on a worker.
    {"src/database/track_identity.cpp", "中", "a sample character, not a text"},
    // A count's unit in the Chinese locale, which only the Chinese interface writes.
    {"src/ui/screens/bilibili/bilibili_widget.cpp", "万", "the Chinese unit of ten thousand"},
};

bool hasCjk(const QString& s) {
  for (QChar c : s) {
    const ushort u = c.unicode();
    if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x3000 && u <= 0x303F) ||
        (u >= 0xFF00 && u <= 0xFFEF))
      return true;
  }
  return false;
}

// The calls whose literals are fine: translated, or only logged.
bool acceptedCall(const QString& name) {
  static const QRegularExpression accepted(
      QStringLiteral("^(tr|translate|QT_TR_NOOP|QT_TRANSLATE_NOOP|QT_TRANSLATE_NOOP3|qsTr|Log::e|Log::d|qDebug|"
                     "qWarning|qCritical|qInfo)$"));
  return accepted.match(name).hasMatch();
}

struct Finding {
  int line;
  QString literal;
};

// A small C++ reader: skips comments and character literals, knows raw
// strings, and keeps the stack of open calls (the name before each "(").
QList<Finding> untranslated(const QString& text) {
  QList<Finding> found;
  QStringList calls;
  int line = 1;
  QString lastName;
  const int n = static_cast<int>(text.size());
  for (int i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c == u'\n') {
      ++line;
      continue;
    }
    if (c == u'/' && i + 1 < n && text[i + 1] == u'/') {
      while (i < n && text[i] != u'\n') ++i;
      --i;
      continue;
    }
    if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
      i += 2;
      while (i + 1 < n && !(text[i] == u'*' && text[i + 1] == u'/')) {
        if (text[i] == u'\n') ++line;
        ++i;
      }
      ++i;
      continue;
    }
    if (c == u'\'' && !(i > 0 && text[i - 1].isDigit())) {  // not a digit separator
      ++i;
      while (i < n && text[i] != u'\'') i += text[i] == u'\\' ? 2 : 1;
      continue;
    }
    if (c == u'"') {
      const int startLine = line;
      QString literal;
      const bool raw = i > 0 && text[i - 1] == u'R';
      if (raw) {
        const int open = static_cast<int>(text.indexOf(u'(', i));
        const QString end = u')' + text.mid(i + 1, open - i - 1) + u'"';
        const int close = static_cast<int>(text.indexOf(end, open));
        literal = text.mid(open + 1, close - open - 1);
        line += static_cast<int>(literal.count(u'\n'));
        i = close + static_cast<int>(end.size()) - 1;
      } else {
        ++i;
        while (i < n && text[i] != u'"') {
          if (text[i] == u'\\') literal += text[i++];
          literal += text[i++];
        }
      }
      if (hasCjk(literal) && !std::any_of(calls.begin(), calls.end(), acceptedCall)) found.append({startLine, literal});
      lastName.clear();
      continue;
    }
    if (c.isLetterOrNumber() || c == u'_' || c == u':') {
      if (!(i > 0 && (text[i - 1].isLetterOrNumber() || text[i - 1] == u'_' || text[i - 1] == u':'))) lastName.clear();
      lastName += c;
      continue;
    }
    if (c == u'(') {
      // "QCoreApplication::translate" and "QObject::tr" count as their last part.
      const QString name = lastName.section(QStringLiteral("::"), -1) == QStringLiteral("translate") ||
                                   lastName.section(QStringLiteral("::"), -1) == QStringLiteral("tr")
                               ? lastName.section(QStringLiteral("::"), -1)
                               : lastName;
      calls.append(name);
      lastName.clear();
      continue;
    }
    if (c == u')') {
      if (!calls.isEmpty()) calls.removeLast();
      lastName.clear();
      continue;
    }
    if (!c.isSpace()) lastName.clear();
  }
  return found;
}

QString sourceDir() { return qEnvironmentVariable("LUMO_SOURCE_DIR"); }

TEST(CjkLiterals, ReaderFindsOnlyTextsOutsideTranslationAndLogCalls) {
  const struct {
    const char* code;
    int findings;
  } cases[] = {
      {R"(label->setText(QStringLiteral("播放"));)", 1},
      {R"(label->setText(tr("播放"));)", 0},
      {R"(label->setText(QCoreApplication::translate("Home", "播放"));)", 0},
      {R"(const char* t = QT_TRANSLATE_NOOP("Home", "播放");)", 0},
      {R"(Log::e(QStringLiteral("无法读取 %1").arg(x));)", 0},
      {R"(Toast::show(QStringLiteral("无法读取 %1").arg(x));)", 1},
      {"// 播放 \"播放\"\nint x;", 0},
      {"/* \"播放\" */ int x;", 0},
      {R"(auto s = QStringLiteral("play");)", 0},
      {"auto s = R\"(\"播放\")\";", 1},
      {R"(f(tr("一"), QStringLiteral("二"));)", 1},
      {R"(char c = '"'; auto s = QStringLiteral("三");)", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(untranslated(QString::fromUtf8(c.code)).size(), c.findings) << c.code;
  }
}

TEST(CjkLiterals, EveryChineseTextInTheSourcesIsTranslatable) {
  ASSERT_FALSE(sourceDir().isEmpty());
  const QDir root(sourceDir());
  QStringList report;
  int files = 0;
  QDirIterator it(root.filePath(QStringLiteral("src")), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString relative = root.relativeFilePath(path);
    ++files;
    const auto allowed = [&](const QString& literal) {
      return std::any_of(std::begin(kAllowed), std::end(kAllowed), [&](const Allowed& a) {
        return relative == QLatin1String(a.path) && literal == QString::fromUtf8(a.literal);
      });
    };
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    for (const Finding& found : untranslated(QString::fromUtf8(f.readAll()))) {
      if (allowed(found.literal)) continue;
      report.append(QStringLiteral("%1:%2: \"%3\"").arg(relative).arg(found.line).arg(found.literal));
    }
  }
  EXPECT_GT(files, 100);
  EXPECT_TRUE(report.isEmpty()) << "Chinese texts outside tr()/translate() (" << report.size() << "):\n"
                                << report.join(u'\n').toStdString();
}

// Each allowance names one literal of one file, still there: a whole file
// is never allowed, and an allowance that no longer matches goes.
TEST(CjkLiterals, EachAllowanceIsOneLiteralStillInItsFile) {
  const QDir root(sourceDir());
  for (const Allowed& a : kAllowed) {
    SCOPED_TRACE(a.path);
    ASSERT_NE(a.literal, nullptr) << "a whole file is allowed";
    EXPECT_TRUE(hasCjk(QString::fromUtf8(a.literal)));
    EXPECT_GT(std::strlen(a.why), 10u) << "no reason given";
    QFile f(root.filePath(QString::fromLatin1(a.path)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << a.path << " is listed but gone";
    const QList<Finding> found = untranslated(QString::fromUtf8(f.readAll()));
    EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                            [&](const Finding& x) { return x.literal == QString::fromUtf8(a.literal); }))
        << a.path << ": \"" << a.literal << "\" needs no place on the list";
  }
}

}  // namespace
