#include "lyrics/krc_language.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QVarLengthArray>

#include <charconv>
#include <cstring>

namespace lumo::krc_language {

namespace {

// Deeper values (only in members nobody reads) are left to the general reader.
constexpr int kQuickDepth = 64;
// So are number tokens longer than this: shorter ones (no exponent) read as
// the same value everywhere, with no overflow or underflow.
constexpr qsizetype kQuickNumberChars = 15;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Strict JSON (RFC 8259) of the language shape. Every member function
// returns false for what it does not take, and the whole read is then given
// up: nothing it rejects is wrong, only left to the general reader.
class QuickReader {
 public:
  explicit QuickReader(QByteArrayView json) : p_(json.data()), e_(json.data() + json.size()), text_(1024) {}

  bool read(QList<QString>& out) {
    bool content = false;
    const bool ok = object(
        [&](QStringView key) {
          if (key != u"content") return value(1);
          if (content) return false;  // a repeated member: which one counts is the general reader's call
          content = true;
          return blocks(out);
        },
        0);
    space();
    return ok && content && p_ == e_;
  }

 private:
  bool blocks(QList<QString>& out) {
    return array([&] { return peek() == '{' && block(out); });
  }

  // A block of type 1 has its rows read where they stand. When "type" comes
  // after them (as Qt and others write members, sorted), they are read as
  // rows on the chance and kept if the type is 1.
  bool block(QList<QString>& out) {
    bool typeSeen = false;
    bool one = false;
    bool rowsSeen = false;
    bool early = false;      // the rows came before the type
    bool earlyRead = false;  // and read as rows
    QList<QString> earlyRows;
    const bool ok = object(
        [&](QStringView key) {
          if (key == u"type") {
            if (typeSeen) return false;
            typeSeen = true;
            const char c = peek();
            if (c != '-' && !isDigit(c)) return value(3);
            double type = 0;
            if (!number(&type)) return false;
            one = type == 1.0;
            return true;
          }
          if (key == u"lyricContent") {
            if (rowsSeen) return false;
            rowsSeen = true;
            if (typeSeen) return one ? rows(out) : value(3);
            early = true;
            const char* const at = p_;
            if (rows(earlyRows)) return earlyRead = true;
            p_ = at;
            earlyRows.clear();
          }
          return value(3);
        },
        2);
    if (!ok || !one) return ok;
    if (!rowsSeen || (early && !earlyRead)) return false;  // a fault: the general reader words it
    if (early) {
      if (out.isEmpty()) out = std::move(earlyRows);
      else out.append(std::move(earlyRows));
    }
    return true;
  }

  bool rows(QList<QString>& out) {
    return array([&] {
      if (!consume('[')) return false;
      if (consume(']')) {
        out.append(QString());
        return true;
      }
      if (peek() != '"' || !string()) return false;
      out.append(text().toString());
      while (consume(','))
        if (!value(4)) return false;
      return consume(']');
    });
  }

  bool value(int depth) {
    if (depth > kQuickDepth) return false;
    switch (peek()) {
      case '{':
        return object([&](QStringView) { return value(depth + 1); }, depth);
      case '[':
        return array([&] { return value(depth + 1); });
      case '"':
        return string();
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number(nullptr);
    }
  }

  // `member(key)` reads the member's value; the key lives until then.
  template <typename Member>
  bool object(Member&& member, int depth) {
    if (depth > kQuickDepth || !consume('{')) return false;
    if (consume('}')) return true;
    do {
      if (peek() != '"' || !string() || !consume(':')) return false;
      if (!member(text())) return false;
    } while (consume(','));
    return consume('}');
  }

  template <typename Element>
  bool array(Element&& element) {
    if (!consume('[')) return false;
    if (consume(']')) return true;
    do {
      if (!element()) return false;
    } while (consume(','));
    return consume(']');
  }

  bool literal(const char* word) {
    const qsizetype n = qsizetype(std::strlen(word));
    if (e_ - p_ < n || std::memcmp(p_, word, std::size_t(n)) != 0) return false;
    p_ += n;
    return true;
  }

  // No exponent, no more than kQuickNumberChars characters.
  bool number(double* out) {
    const char* const start = p_;
    if (p_ < e_ && *p_ == '-') ++p_;
    if (p_ < e_ && *p_ == '0') {
      ++p_;
    } else {
      if (p_ == e_ || !isDigit(*p_)) return false;
      while (p_ < e_ && isDigit(*p_)) ++p_;
    }
    if (p_ < e_ && *p_ == '.') {
      ++p_;
      if (p_ == e_ || !isDigit(*p_)) return false;
      while (p_ < e_ && isDigit(*p_)) ++p_;
    }
    if (p_ < e_ && (*p_ == 'e' || *p_ == 'E')) return false;
    if (p_ - start > kQuickNumberChars) return false;
    if (out && std::from_chars(start, p_, *out).ec != std::errc()) return false;
    return true;
  }

  // A string, its text into text_ (as UTF-16). Raw control characters,
  // unknown escapes, lone surrogates and bytes that are not UTF-8 are refused.
  bool string() {
    ++p_;  // the opening quote
    char16_t* o = text_.data();
    while (p_ < e_) {
      if (text_.data() + text_.size() - o < 2) {  // room for a surrogate pair
        const qsizetype at = o - text_.data();
        text_.resize(text_.size() * 2);
        o = text_.data() + at;
      }
      const uchar c = uchar(*p_);
      if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
        *o++ = c;
        ++p_;
      } else if (c >= 0xE1 && c != 0xED && c <= 0xEF && e_ - p_ >= 3 && (uchar(p_[1]) & 0xC0) == 0x80 &&
                 (uchar(p_[2]) & 0xC0) == 0x80) {
        // Most of the text: three bytes with no range of their own to check (CJK).
        *o++ = char16_t((c & 0x0F) << 12 | (uchar(p_[1]) & 0x3F) << 6 | (uchar(p_[2]) & 0x3F));
        p_ += 3;
      } else if (c == '"') {
        ++p_;
        textSize_ = o - text_.data();
        return true;
      } else if (c < 0x20 || !(c == '\\' ? escape(o) : utf8(o))) {
        return false;
      }
    }
    return false;
  }

  QStringView text() const { return QStringView(text_.constData(), textSize_); }

  // One escape at p_, written at o.
  bool escape(char16_t*& o) {
    if (e_ - p_ < 2) return false;
    char16_t unit;
    switch (p_[1]) {
      case '"': unit = u'"'; break;
      case '\\': unit = u'\\'; break;
      case '/': unit = u'/'; break;
      case 'b': unit = u'\b'; break;
      case 'f': unit = u'\f'; break;
      case 'n': unit = u'\n'; break;
      case 'r': unit = u'\r'; break;
      case 't': unit = u'\t'; break;
      case 'u': {
        const int high = hex4(p_ + 2);
        if (high < 0 || QChar::isLowSurrogate(char32_t(high))) return false;
        if (!QChar::isHighSurrogate(char32_t(high))) {
          *o++ = char16_t(high);
          p_ += 6;
          return true;
        }
        const int low = e_ - p_ >= 12 && p_[6] == '\\' && p_[7] == 'u' ? hex4(p_ + 8) : -1;
        if (low < 0 || !QChar::isLowSurrogate(char32_t(low))) return false;
        *o++ = char16_t(high);
        *o++ = char16_t(low);
        p_ += 12;
        return true;
      }
      default:
        return false;
    }
    *o++ = unit;
    p_ += 2;
    return true;
  }

  int hex4(const char* at) const {
    if (e_ - at < 4) return -1;
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int v = hexValue(at[i]);
      if (v < 0) return -1;
      unit = unit << 4 | v;
    }
    return unit;
  }

  // One multi-byte UTF-8 sequence at p_, written at o: no overlong forms,
  // surrogates or code points past U+10FFFF.
  bool utf8(char16_t*& o) {
    const auto* s = reinterpret_cast<const uchar*>(p_);
    const uchar c = s[0];
    int extra;
    char32_t cp;
    uchar low = 0x80, high = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (e_ - p_ <= extra || s[1] < low || s[1] > high) return false;
    for (int i = 1; i <= extra; ++i) {
      if ((s[i] & 0xC0) != 0x80) return false;
      cp = cp << 6 | (s[i] & 0x3F);
    }
    p_ += extra + 1;
    if (QChar::requiresSurrogates(cp)) {
      *o++ = QChar::highSurrogate(cp);
      *o++ = QChar::lowSurrogate(cp);
    } else {
      *o++ = char16_t(cp);
    }
    return true;
  }

  void space() {
    while (p_ < e_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }
  char peek() {
    space();
    return p_ < e_ ? *p_ : '\0';
  }
  bool consume(char c) {
    if (peek() != c) return false;
    ++p_;
    return true;
  }

  const char* p_;
  const char* const e_;
  QVarLengthArray<char16_t, 1024> text_;  // the last string read
  qsizetype textSize_ = 0;
};

}  // namespace

std::optional<QList<QString>> quickTranslations(QByteArrayView json) {
  QList<QString> out;
  if (!QuickReader(json).read(out)) return std::nullopt;
  return out;
}

QList<QString> generalTranslations(const QByteArray& json) {
  // Qt's JSON reader rejects bytes that are not UTF-8 itself.
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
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

QList<QString> translationsOfJson(const QByteArray& json) {
  if (auto quick = quickTranslations(json)) return std::move(*quick);
  return generalTranslations(json);
}

}  // namespace lumo::krc_language
