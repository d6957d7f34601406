#include "database/track_identity.h"

#include "foundation/address.h"
#include "foundation/log.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <QHash>
#include <QThreadPool>

#include <memory>
#include <mutex>

qint64 stringHash(const QString& text) {
  quint32 h = 0;
  for (const QChar c : text) {
    h += c.unicode();
    h += h << 10;
    h ^= h >> 6;
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  h &= 0x3FFFFFFFu;
  return h == 0 ? 1 : h;
}

qint64 stringHash(const std::optional<QString>& text) { return text ? stringHash(*text) : 2011; }

qint64 intHash(qint64 value) {
  const unsigned __int128 product = static_cast<unsigned __int128>(static_cast<quint64>(value)) * 0x2D51u;
  quint64 x = static_cast<quint64>(product) ^ static_cast<quint64>(product >> 64);
  x ^= x >> 32;
  return static_cast<qint64>(x & 0x3FFFFFFFu);
}

QString keyText(const std::optional<QString>& text) { return text ? *text : QStringLiteral("null"); }
QString keyText(const std::optional<qint64>& number) {
  return number ? QString::number(*number) : QStringLiteral("null");
}

QString titleFromFileName(const QString& name) {
  const QString path = withoutTrailingSlash(name);
  QString base = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
  if (dot > 0) base.truncate(dot);
  return base;
}

namespace {

bool isHan(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  return uscript_getScript(static_cast<UChar32>(c), &status) == USCRIPT_HAN && U_SUCCESS(status);
}

// ICU's "Han-Latin" transliterator is costly to build (~80 ms) and not
// thread-safe: one instance for the process, used under a lock. A scan asks
// for thousands of letters, mostly for titles that start alike, so the
// letter of each leading pair of characters is remembered.
class Pinyin {
 public:
  // The upper-case first letter of the reading of `han` (one or two Han
  // characters; the second only helps choose the reading of the first), or
  // "" when ICU knows no reading.
  QString initial(const QString& han) {
    std::lock_guard lock(mutex_);
    const auto hit = cache_.constFind(han);
    if (hit != cache_.constEnd()) return *hit;
    const QString letter = compute(han);
    if (cache_.size() > 50'000) cache_.clear();
    cache_.insert(han, letter);
    return letter;
  }

  bool built() {
    std::lock_guard lock(mutex_);
    return transliterator_ != nullptr;
  }

  void keep() {
    std::lock_guard lock(mutex_);
    kept_ = true;
  }

  void release() {
    std::lock_guard lock(mutex_);
    if (kept_) return;
    transliterator_.reset();
    cache_ = {};
  }

 private:
  QString compute(const QString& han) {
    if (!transliterator_ && !failed_) {
      UErrorCode status = U_ZERO_ERROR;
      transliterator_.reset(icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
      if (U_FAILURE(status) || !transliterator_) {
        transliterator_.reset();
        failed_ = true;
        Log::e(QStringLiteral("getLetterFromTitle: no Han-Latin transliterator (%1)")
                   .arg(QString::fromLatin1(u_errorName(status))));
      }
    }
    if (!transliterator_) return QString();
    icu::UnicodeString text(reinterpret_cast<const UChar*>(han.utf16()), static_cast<int32_t>(han.size()));
    transliterator_->transliterate(text);
    const QString latin = QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length()).trimmed();
    // A character without a known reading comes back unchanged.
    if (latin.isEmpty() || isHan(latin.at(0).unicode())) return QString();
    // Pinyin carries tone marks on vowels ("ài"): keep the base letter.
    QChar first = latin.at(0);
    const QString decomposed = first.decomposition();
    if (!decomposed.isEmpty()) first = decomposed.at(0);
    if (first.unicode() > 0x7F || !first.isLetter()) return QString();
    return QString(first.toUpper());
  }

  std::mutex mutex_;
  std::unique_ptr<icu::Transliterator> transliterator_;
  bool failed_ = false;
  bool kept_ = false;  // asked for ahead of use: not released
  QHash<QString, QString> cache_;
};

Pinyin& pinyin() {
  // Never destroyed: the database worker thread builds letters and may still
  // run while the statics are destroyed at exit.
  static Pinyin* const p = new Pinyin;
  return *p;
}

}  // namespace

void prepareTitleLetters() {
  pinyin().keep();
  QThreadPool::globalInstance()->start([] { pinyin().initial(QStringLiteral("中")); });
}

void buildTitleLetters() {
  if (!pinyin().built()) pinyin().initial(QStringLiteral("中"));
}

bool titleLettersReady() { return pinyin().built(); }

void releaseTitleLetters() { pinyin().release(); }

QString getLetterFromTitle(const std::optional<QString>& title) {
  if (!title || title->isEmpty()) return QString();
  const QChar c = title->at(0);
  const char16_t u = c.unicode();
  if (u >= u'a' && u <= u'z') return QString(QChar(u - u'a' + u'A'));
  if (u >= u'A' && u <= u'Z') return QString(c);
  if (c.isSpace()) return QString();
  if (isHan(u)) {
    // The reading of a character can depend on the next one (重庆 is
    // "chong qing", 重 alone "zhong"), so the pair goes to the transliterator.
    const qsizetype n = title->size() > 1 && isHan(title->at(1).unicode()) ? 2 : 1;
    return pinyin().initial(title->left(n));
  }
  // A character outside the basic plane keeps both of its halves.
  if (c.isHighSurrogate() && title->size() > 1 && title->at(1).isLowSurrogate()) return title->left(2).toUpper();
  return QString(c).toUpper();
}
