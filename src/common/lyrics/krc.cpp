/*
 * Turns KRC text, lyrics timed word by word, into lines of timed words with optional translations.
 * The text is split at line breaks; each piece that parses becomes a KrcLine, whose '<' pieces
 * become KrcWords with absolute start times. The first language tag met on the way is kept as a
 * view and decoded only after the last line is read: Base64, then JSON, then one translation per
 * row. Translations are matched to lines by index, so they must be in place before gap lines are
 * added.
 */
#include "common/lyrics/krc.h"

#include "common/lyrics/lyric_text.h"

#include <array>

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace lumo {

using namespace lyric_text;

namespace {

// Strict standard Base64 (padding optional). Written out because a long
// lyric's tag is hundreds of kilobytes and Qt's decoder is the slow part of
// reading it.
std::optional<QByteArray> fromBase64(QStringView text) {
  // Built once and indexed by character code. The -1 entries make whitespace, a '=' inside the
  // text and the URL-safe '-' and '_' fail the whole decode.
  static const auto table = [] {
    std::array<qint8, 128> t;
    t.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[std::size_t(alphabet[i])] = qint8(i);
    return t;
  }();
  qsizetype n = text.size();
  qsizetype padding = 0;
  while (n > 0 && padding < 2 && text[n - 1] == u'=') --n, ++padding;
  // One leftover character carries only 6 bits, less than a byte. Padding may be absent, but where
  // present it must complete a group of four.
  if (n % 4 == 1 || (padding > 0 && (n + padding) % 4 != 0)) return std::nullopt;
  QByteArray out;
  // Exact size, since the writes below go through a raw pointer: 7 characters give 3 + 2 = 5
  // bytes.
  out.resize(n / 4 * 3 + (n % 4 == 0 ? 0 : n % 4 - 1));
  char* o = out.data();
  quint32 bits = 0;
  int count = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    const qint8 v = c < 128 ? table[c] : qint8(-1);
    if (v < 0) return std::nullopt;
    bits = bits << 6 | quint32(v);
    if (++count == 4) {
      *o++ = char(bits >> 16);
      *o++ = char(bits >> 8);
      *o++ = char(bits);
      bits = 0;
      count = 0;
    }
  }
  // The last 2 or 3 characters hold 12 or 18 bits, and the shifts drop the 4 or 2 spare ones.
  // "QUI=" leaves 66824: >> 10 gives 65 'A', and the low byte of >> 2 gives 66 'B'.
  if (count == 2) {
    *o++ = char(bits >> 4);
  } else if (count == 3) {
    *o++ = char(bits >> 10);
    *o++ = char(bits >> 2);
  }
  return out;
}

// The translations of a language payload, in line order.
QList<QString> translationsOf(QStringView payload) {
  const auto decoded = fromBase64(payload);
  if (!decoded) throw LyricError(QStringLiteral("KRC language tag is not Base64"));

  // Qt's JSON reader rejects bytes that are not UTF-8 itself.
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(*decoded, &error);
  if (error.error != QJsonParseError::NoError)
    throw LyricError(QStringLiteral("KRC language tag is not UTF-8 JSON: %1").arg(error.errorString()));
  if (!doc.isObject() || !doc.object().value(QLatin1String("content")).isArray())
    throw LyricError(QStringLiteral("KRC language JSON has no \"content\" list"));

  // Walked as CBOR (what Qt's JSON holds inside): it saves a copy per row.
  const QCborArray blocks = QCborValue::fromJsonValue(doc.object().value(QLatin1String("content"))).toArray();
  QList<QString> out;
  for (const QCborValue& block : blocks) {
    if (!block.isMap()) throw LyricError(QStringLiteral("KRC language block is not an object"));
    const QCborMap object = block.toMap();
    const QCborValue type = object.value(QLatin1String("type"));
    // Blocks of another type are skipped before their rows are checked, so a malformed one does no
    // harm. Both 1 and 1.0 match; a text "1" or a missing type does not.
    if (!(type.isInteger() ? type.toInteger() == 1 : type.isDouble() && type.toDouble() == 1.0)) continue;
    const QCborValue rows = object.value(QLatin1String("lyricContent"));
    if (!rows.isArray()) throw LyricError(QStringLiteral("KRC translation block has no \"lyricContent\" list"));
    const QCborArray list = rows.toArray();
    out.reserve(out.size() + list.size());
    for (const QCborValue& row : list) {
      if (!row.isArray()) throw LyricError(QStringLiteral("KRC translation row is not a list"));
      const QCborArray cells = row.toArray();
      // An empty row keeps its place as an empty translation, so the rows
      // after it still meet their own lines.
      if (cells.isEmpty()) {
        out.append(QString());
        continue;
      }
      if (!cells.first().isString()) throw LyricError(QStringLiteral("KRC translation is not a text"));
      out.append(cells.first().toString());
    }
  }
  return out;
}

}  // namespace

// `text` is what follows a '<'. Without exactly one '>' there is no word, so text containing a
// further '>' is dropped whole. Offsets count from the line's start: in a line at 1000 ms,
// "200,300,0>la" starts at 1200 and lasts 300. Numbers after the second are ignored.
std::optional<KrcWord> KrcWord::fromWord(QStringView text, milliseconds lineStart, WordTexts* texts) {
  const qsizetype gt = find(text, u'>');
  if (gt < 0 || find(text, u'>', gt + 1) >= 0) return std::nullopt;
  const QStringView numbers = text.first(gt);
  const qsizetype comma = find(numbers, u',');
  if (comma < 0) return std::nullopt;
  const qsizetype next = find(numbers, u',', comma + 1);
  KrcWord word;
  word.start = milliseconds(addTimes(lineStart.count(), intOrZero(numbers.first(comma))));
  word.length = milliseconds(intOrZero(next < 0 ? numbers.sliced(comma + 1) : numbers.sliced(comma + 1, next - comma - 1)));
  word.content = texts ? (*texts)(text.sliced(gt + 1)) : text.sliced(gt + 1).toString();
  return word;
}

std::optional<KrcLine> KrcLine::fromLine(QStringView text, WordTexts* texts) {
  const auto head = lineHead(text);
  if (!head) return std::nullopt;
  const milliseconds start(head->start);
  QList<SyncLyricWord> words;
  words.reserve(count(head->rest, u'<'));
  // Text before the first '<' is a piece too; having no '>', it yields no word.
  forEachPiece(head->rest, u'<', [&](QStringView piece) {
    if (auto word = KrcWord::fromWord(piece, start, texts)) words.append(std::move(*word));
  });
  return KrcLine(start, milliseconds(head->length), std::move(words));
}

Krc Krc::empty() { return Krc(QString(), {}); }

Krc Krc::fromKrcText(const QString& text, QString* translationError) {
  std::optional<QStringView> payload;
  QList<std::shared_ptr<SyncLyricLine>> lines;
  WordTexts texts;
  forEachPiece(text, u'\n', [&](QStringView piece) {
    if (!payload && !piece.isEmpty()) {
      if (const auto tag = bracketText(piece)) {
        const qsizetype colon = tag->indexOf(u':');
        if (colon >= 0 && tag->first(colon).contains(QLatin1String("language"))) {
          const qsizetype next = tag->indexOf(u':', colon + 1);
          payload = next < 0 ? tag->sliced(colon + 1) : tag->sliced(colon + 1, next - colon - 1);
        }
      }
    }
    // Pieces are cut at '\n' only, so without the trim the '\r' of a CRLF text would stay in the
    // last word.
    if (auto line = KrcLine::fromLine(trimmedEnd(piece), &texts)) lines.append(std::make_shared<KrcLine>(std::move(*line)));
  });

  if (payload) {
    try {
      QList<QString> translations = translationsOf(*payload);
      // All or nothing: with fewer rows than lines no line gets a translation, and no error is
      // reported. Surplus rows are ignored.
      if (translations.size() >= lines.size())
        for (qsizetype i = 0; i < lines.size(); ++i) lines[i]->translation = std::move(translations[i]);
    } catch (const LyricError& e) {
      // A caller that passes `translationError` still gets the lines, untranslated; otherwise the
      // whole parse fails.
      if (!translationError) throw;
      *translationError = e.message();
    }
  }

  auto gap = [](qint64 start, qint64 length) {
    return std::make_shared<const KrcLine>(milliseconds(start), milliseconds(length), QList<SyncLyricWord>{});
  };
  return Krc(text, withGapLines(std::move(lines), gap));
}

}  // namespace lumo
