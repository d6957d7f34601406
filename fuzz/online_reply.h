#pragma once

// The reply an online music client is handed, made from fuzz input the way
// the shared client (api_http_client.h) makes it from a real one. The first
// byte: bit 0 the content type (JSON or plain text), bit 1 whether the first
// line of the rest is a Set-Cookie value, bit 2 the status (200, or 206 for
// the readers that judge it). The rest, after that line, is the body.

#include "answer_fuzz.h"
#include "api/online/reply.h"

namespace lumo::fuzz {

inline std::optional<music_api::Reply> onlineReplyOf(const uint8_t* data, size_t size) {
  if (size == 0) return std::nullopt;
  const uint8_t flags = data[0];
  QByteArray rest = bytesOf(data + 1, size - 1);
  music_api::Reply reply;
  reply.status = flags & 4 ? 206 : 200;
  if (flags & 2) {
    const qsizetype end = rest.indexOf('\n');
    reply.headers.append({"Set-Cookie", end < 0 ? rest : rest.left(end)});
    rest = end < 0 ? QByteArray() : rest.mid(end + 1);
  }
  const QByteArray contentType = flags & 1 ? "text/plain; charset=utf-8" : "application/json;charset=UTF-8";
  reply.headers.append({"Content-Type", contentType});
  reply.data = music_api::replyData(rest, contentType);
  return reply;
}

}  // namespace lumo::fuzz
