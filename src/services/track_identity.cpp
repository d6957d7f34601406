/*
 * Computes 30-bit hashes, key texts, a title from a file name and an index letter from a title. An
 * absent value has its own result in each place: 2011 as a hash, "null" as key text, an empty
 * string as letter. Only getLetterFromTitle needs shared state, the transliterator, which is built
 * at the first Han title and used under its lock.
 */
#include "services/track_identity.h"

#include "common/utils/log.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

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
  // Zero is never returned: an empty text leaves h at 0 and so gives 1.
  return h == 0 ? 1 : h;
}

qint64 stringHash(const std::optional<QString>& text) { return text ? stringHash(*text) : 2011; }

qint64 intHash(qint64 value) {
  // The 128-bit product keeps what overflows 64 bits, and the upper half is then folded into the
  // lower. 1 gives 0x2D51, that is 11601; 0 stays 0, unlike in stringHash.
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
  QString path = name;
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  QString base = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
  // A dot in first place belongs to the name: "/a/b.live.mp3/" gives "b.live", but ".mp3" stays
  // ".mp3".
  if (dot > 0) base.truncate(dot);
  return base;
}

namespace {

// The transliterator is costly to build (~80 ms) and not thread-safe: one
// instance for the process, used under a lock.
struct Pinyin {
  std::mutex mutex;
  std::unique_ptr<icu::Transliterator> transliterator;
  bool failed = false;

  QString latin(const QString& han) {
    std::lock_guard lock(mutex);
    // After one failure no other build is tried. The text then comes back unchanged, which
    // getLetterFromTitle takes as no reading, giving an empty letter.
    if (!transliterator && !failed) {
      UErrorCode status = U_ZERO_ERROR;
      transliterator.reset(icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
      if (U_FAILURE(status) || !transliterator) {
        transliterator.reset();
        failed = true;
        Log::e(QStringLiteral("getLetterFromTitle: no Han-Latin transliterator (%1)")
                   .arg(QString::fromLatin1(u_errorName(status))));
      }
    }
    if (!transliterator) return han;
    icu::UnicodeString text(reinterpret_cast<const UChar*>(han.utf16()), static_cast<int32_t>(han.size()));
    transliterator->transliterate(text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
  }
};

Pinyin& pinyin() {
  static Pinyin p;
  return p;
}

bool isHan(QChar c) {
  UErrorCode status = U_ZERO_ERROR;
  return uscript_getScript(c.unicode(), &status) == USCRIPT_HAN && U_SUCCESS(status);
}

}  // namespace

QString getLetterFromTitle(const std::optional<QString>& title) {
  if (!title || title->isEmpty()) return QString();
  const QChar c = title->at(0);
  const char16_t u = c.unicode();
  if (u >= u'a' && u <= u'z') return QString(QChar(u - u'a' + u'A'));
  if (u >= u'A' && u <= u'Z') return QString(c);
  if (c.isSpace()) return QString();
  if (isHan(c)) {
    // The reading of a character can depend on the next ones (重庆 is
    // "chong qing", 重 alone "zhong"): give the transliterator the leading
    // run of Han characters and keep the first letter.
    qsizetype n = 1;
    while (n < 4 && n < title->size() && isHan(title->at(n))) ++n;
    // A Han character with no known reading comes back unchanged.
    const QString latin = pinyin().latin(title->left(n)).trimmed();
    if (latin.isEmpty() || latin.at(0) == c) return QString();
    const QChar first = latin.at(0);
    // Latin-ASCII should leave plain letters; anything else gives no letter.
    if (!first.isLetter() || first.unicode() > 0x7F) return QString();
    return QString(first.toUpper());
  }
  return QString(c).toUpper();
}
