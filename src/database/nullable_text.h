#pragma once

// A text column that may be NULL, in the room of one QString.
//
// Reads like std::optional<QString> (has_value, *, ->, value, value_or,
// comparisons with std::nullopt) and converts to and from it, but takes 24
// bytes instead of 32: NULL is Qt's null string, and a present text is never
// null (a null QString given as a value is kept as the empty text). A
// library of a hundred thousand tracks holds fourteen of these per track.
//
// Null and the empty text stay different values, as with std::optional.
// The text is read-only through the accessors (a QString method that clears
// a string would make it null, that is absent); assign a new value instead.
//
// Plain value, any thread.

#include <QString>

#include <optional>
#include <type_traits>
#include <utility>

class NullableText {
 public:
  NullableText() noexcept = default;
  NullableText(std::nullopt_t) noexcept {}                                // NOLINT: implicit on purpose
  NullableText(QString text) noexcept : text_(present(std::move(text))) {}  // NOLINT
  NullableText(const std::optional<QString>& text) : text_(text ? present(*text) : QString()) {}  // NOLINT
  NullableText(std::optional<QString>&& text) : text_(text ? present(std::move(*text)) : QString()) {}  // NOLINT
  // Anything else a QString is made from ("x", a QStringView, ...).
  template <typename U>
    requires(!std::is_same_v<std::decay_t<U>, NullableText> && !std::is_same_v<std::decay_t<U>, QString> &&
             !std::is_same_v<std::decay_t<U>, std::optional<QString>> &&
             !std::is_same_v<std::decay_t<U>, std::nullopt_t> && std::is_constructible_v<QString, U &&>)
  NullableText(U&& text) : text_(present(QString(std::forward<U>(text)))) {}  // NOLINT

  bool has_value() const noexcept { return !text_.isNull(); }
  explicit operator bool() const noexcept { return has_value(); }

  // As std::optional: * and -> on an absent text are the caller's fault
  // (here they give the null string); value() throws std::bad_optional_access.
  const QString& operator*() const noexcept { return text_; }
  const QString* operator->() const noexcept { return &text_; }
  const QString& value() const {
    if (!has_value()) throw std::bad_optional_access();
    return text_;
  }
  template <typename U>
  QString value_or(U&& other) const {
    return has_value() ? text_ : QString(std::forward<U>(other));
  }

  void reset() noexcept { text_ = QString(); }
  const QString& emplace(QString text) noexcept {
    text_ = present(std::move(text));
    return text_;
  }

  operator std::optional<QString>() const {  // NOLINT: implicit on purpose
    return has_value() ? std::optional<QString>(text_) : std::nullopt;
  }

  friend bool operator==(const NullableText& a, const NullableText& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || a.text_ == b.text_);
  }
  friend bool operator==(const NullableText& a, std::nullopt_t) noexcept { return !a.has_value(); }
  friend bool operator==(const NullableText& a, const QString& b) { return a.has_value() && a.text_ == b; }
  friend bool operator==(const NullableText& a, const std::optional<QString>& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || a.text_ == *b);
  }
  // Against anything else a QString compares with ("x", a QStringView, ...).
  template <typename U>
    requires(!std::is_same_v<U, NullableText> && !std::is_same_v<U, QString> &&
             !std::is_same_v<U, std::optional<QString>> && !std::is_same_v<U, std::nullopt_t> &&
             requires(const QString& s, const U& u) { s == u; })
  friend bool operator==(const NullableText& a, const U& b) {
    return a.has_value() && a.text_ == b;
  }

 private:
  // The empty text that is not null.
  static QString present(QString text) noexcept {
    if (text.isNull()) return QStringLiteral("");
    return text;
  }

  QString text_;
};
