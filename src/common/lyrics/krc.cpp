#include "common/lyrics/krc.h"

#include "common/lyrics/lyric_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringDecoder>

namespace lumo {

using namespace lyric_text;

namespace {

// The translations of a language payload, in line order.
QList<QString> translationsOf(QStringView payload) {
  const QByteArray latin = payload.toLatin1();
  const auto decoded = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
  // Latin-1 turns non-Latin-1 characters into "?", which the Base64 check rejects.
  if (!decoded) throw LyricError(QStringLiteral("KRC language tag is not Base64"));

  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString json = utf8.decode(*decoded);
  if (utf8.hasError()) throw LyricError(QStringLiteral("KRC language tag is not UTF-8"));

  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError)
    throw LyricError(QStringLiteral("KRC language tag is not JSON: %1").arg(error.errorString()));
  if (!doc.isObject() || !doc.object().value(QLatin1String("content")).isArray())
    throw LyricError(QStringLiteral("KRC language JSON has no \"content\" list"));

  QList<QString> out;
  for (const QJsonValue& block : doc.object().value(QLatin1String("content")).toArray()) {
    if (!block.isObject()) throw LyricError(QStringLiteral("KRC language block is not an object"));
    const QJsonObject object = block.toObject();
    const QJsonValue type = object.value(QLatin1String("type"));
    if (!type.isDouble() || type.toDouble() != 1.0) continue;
    const QJsonValue rows = object.value(QLatin1String("lyricContent"));
    if (!rows.isArray()) throw LyricError(QStringLiteral("KRC translation block has no \"lyricContent\" list"));
    for (const QJsonValue& row : rows.toArray()) {
      if (!row.isArray()) throw LyricError(QStringLiteral("KRC translation row is not a list"));
      const QJsonArray cells = row.toArray();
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

std::optional<KrcWord> KrcWord::fromWord(QStringView text, milliseconds lineStart) {
  const qsizetype gt = text.indexOf(u'>');
  if (gt < 0 || text.indexOf(u'>', gt + 1) >= 0) return std::nullopt;
  const QStringView numbers = text.first(gt);
  const qsizetype comma = numbers.indexOf(u',');
  if (comma < 0) return std::nullopt;
  const qsizetype next = numbers.indexOf(u',', comma + 1);
  KrcWord word;
  word.start = milliseconds(addTimes(lineStart.count(), intOrZero(numbers.first(comma))));
  word.length = milliseconds(intOrZero(next < 0 ? numbers.sliced(comma + 1) : numbers.sliced(comma + 1, next - comma - 1)));
  word.content = text.sliced(gt + 1).toString();
  return word;
}

std::optional<KrcLine> KrcLine::fromLine(QStringView text) {
  const auto head = lineHead(text);
  if (!head) return std::nullopt;
  const milliseconds start(head->start);
  QList<SyncLyricWord> words;
  forEachPiece(head->rest, u'<', [&](QStringView piece) {
    if (auto word = KrcWord::fromWord(piece, start)) words.append(std::move(*word));
  });
  return KrcLine(start, milliseconds(head->length), std::move(words));
}

Krc Krc::empty() { return Krc(QString(), {}); }

Krc Krc::fromKrcText(const QString& text, QString* translationError) {
  std::optional<QStringView> payload;
  QList<std::shared_ptr<SyncLyricLine>> lines;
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
    if (auto line = KrcLine::fromLine(trimmedEnd(piece))) lines.append(std::make_shared<KrcLine>(std::move(*line)));
  });

  if (payload) {
    try {
      const QList<QString> translations = translationsOf(*payload);
      if (translations.size() >= lines.size())
        for (qsizetype i = 0; i < lines.size(); ++i) lines[i]->translation = translations[i];
    } catch (const LyricError& e) {
      if (!translationError) throw;
      *translationError = e.message();
    }
  }

  auto gap = [](qint64 start, qint64 length) {
    return std::make_shared<const KrcLine>(milliseconds(start), milliseconds(length), QList<SyncLyricWord>{});
  };
  return Krc(text, withGapLines(lines, gap));
}

}  // namespace lumo
