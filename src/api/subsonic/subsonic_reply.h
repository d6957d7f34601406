#pragma once

// The reply of a Subsonic-family server as bytes: its text decoded by the
// Content-Type's charset, parsed as JSON, and its "subsonic-response"
// envelope taken out; and the error a failed envelope carries.
//
// Pure functions, any thread: the transport (subsonic_request.h) runs them
// on a worker, and the fuzz target runs them on any bytes. Whatever the
// bytes, the outcome is an envelope or an ApiError.

#include "foundation/failure.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace subsonic {

// Failure of a Subsonic request or of reading its reply.
class ApiError : public failure::MessageError {
 public:
  using MessageError::MessageError;
};

// The reply's bytes to its envelope: text by the Content-Type's charset
// (UTF-8 when none is named), then JSON. Throws ApiError for a content type
// that is not JSON, an unknown charset, bytes that are not of the charset,
// text that is not a JSON object, or no "subsonic-response" object.
QJsonObject decodeReply(const QByteArray& body, const QByteArray& contentType);

// "error <code>: <message>" of a failed reply's "error" object; none when the
// envelope holds no error.
std::optional<QString> serverError(const QJsonObject& envelope);

}  // namespace subsonic
