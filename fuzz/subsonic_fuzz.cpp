// The Subsonic-family reply readers: the first byte picks the reply's
// Content-Type (its charset decides how the bytes become text), the rest is
// the body. The envelope it decodes to goes through every method reader of
// both clients (the lenient Subsonic one and the strict Navidrome one) and
// through each record reader on every object and list in it.

#include "answer_fuzz.h"
#include "api/navidrome/navidrome_response.h"
#include "api/subsonic/subsonic_payloads.h"
#include "api/subsonic/subsonic_records.h"
#include "api/subsonic/subsonic_reply.h"

#include <iterator>

namespace {

using lumo::fuzz::tolerate;
using subsonic::ApiError;
using subsonic::Dialect;

// The first input byte modulo the table size picks the entry: with ten entries, byte 13 gives
// index 3, the iso-8859-1 one. Adding, removing or reordering entries therefore changes what a
// saved input means. The list mixes quoted and unquoted charsets, none at all, an unknown name and
// a type that is not JSON.
const char* const kContentTypes[] = {
    "application/json",
    "application/json; charset=utf-8",
    "application/json; charset=\"UTF-8\"",
    "text/json;charset=iso-8859-1",
    "application/json; charset=us-ascii",
    "application/json; charset=gb18030",
    "application/json; charset=utf-16",
    "application/json; charset=windows-1252",
    "application/json; charset=nonsense",
    "text/xml",
};

// Walks the envelope's direct members only and ignores their keys, so an object is tried as each
// record type whatever it was sent as. Deeper values are reached only as far as a reader descends
// itself. Strings, numbers, booleans and nulls are passed over.
void readRecords(const QJsonObject& envelope, Dialect d) {
  for (auto it = envelope.begin(); it != envelope.end(); ++it) {
    const QJsonValue v = it.value();
    if (v.isObject()) {
      const QJsonObject o = v.toObject();
      // Each reader has its own tolerate, so an ApiError from one record type does not keep the
      // next from seeing the same object.
      tolerate<ApiError>([&] { subsonic::Song::fromJson(o, d); });
      tolerate<ApiError>([&] { subsonic::Album::fromJson(o, d); });
      tolerate<ApiError>([&] { subsonic::Album::fromListEntry(o, d); });
      tolerate<ApiError>([&] { subsonic::Artist::fromJson(o, d); });
      tolerate<ApiError>([&] { subsonic::Artist::fromListEntry(o, d); });
      tolerate<ApiError>([&] { subsonic::Genre::fromJson(o); });
      tolerate<ApiError>([&] { subsonic::Playlist::fromJson(o, d); });
      tolerate<ApiError>([&] { subsonic::songsIn(o, d); });
    } else if (v.isArray()) {
      tolerate<ApiError>([&] { subsonic::readSongs(v.toArray(), d); });
    }
  }
}

// These readers take the envelope without a dialect, unlike the record readers above.
void readLenient(const QJsonObject& env) {
  namespace l = subsonic::lenient;
  tolerate<ApiError>([&] { l::albumList2(env); });
  tolerate<ApiError>([&] { l::artists(env); });
  tolerate<ApiError>([&] { l::artist(env); });
  tolerate<ApiError>([&] { l::album(env); });
  tolerate<ApiError>([&] { l::genres(env); });
  tolerate<ApiError>([&] { l::playlists(env); });
  tolerate<ApiError>([&] { l::playlist(env); });
  tolerate<ApiError>([&] { l::songsByGenre(env); });
  tolerate<ApiError>([&] {
    // The search reader yields a raw page, which may be absent, so its songs need a second step
    // with the dialect named here.
    if (const auto page = l::searchPage(env)) subsonic::readSongs(*page, Dialect::subsonic);
  });
}

void readStrict(const QJsonObject& env) {
  tolerate<ApiError>([&] { navidrome::albumList2Of(env); });
  tolerate<ApiError>([&] { navidrome::artistsOf(env); });
  tolerate<ApiError>([&] { navidrome::artistOf(env); });
  tolerate<ApiError>([&] { navidrome::albumOf(env); });
  tolerate<ApiError>([&] { navidrome::genresOf(env); });
  tolerate<ApiError>([&] { navidrome::playlistsOf(env); });
  tolerate<ApiError>([&] { navidrome::playlistOf(env); });
  tolerate<ApiError>([&] { navidrome::songsByGenreOf(env); });
  tolerate<ApiError>([&] {
    // The song list is optional, so the count is compared only when there is one.
    const navidrome::SearchResult r = navidrome::searchResultOf(env);
    // Skipped entries are counted in `received`, never added.
    if (r.songs && r.songs->size() > r.received) lumo::fuzz::broken("more songs read than received");
  });
  tolerate<ApiError>([&] {
    if (const auto page = navidrome::searchPage(env)) subsonic::readSongs(*page, Dialect::navidrome);
  });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lumo::fuzz::quietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Must come before data[0] is read. A single byte is enough to go on: it picks the type and
  // leaves an empty body.
  if (size == 0) return 0;
  const QByteArray contentType = kContentTypes[data[0] % std::size(kContentTypes)];
  const QByteArray body = lumo::fuzz::bytesOf(data + 1, size - 1);
  QJsonObject envelope;
  try {
    // An ApiError here means there is no envelope to read, which is an accepted outcome. Any other
    // exception type leaves the function and ends the run as a failure.
    envelope = subsonic::decodeReply(body, contentType);
  } catch (const ApiError&) {
    return 0;
  }
  (void)subsonic::serverError(envelope);
  // The server error read above is discarded, so an envelope that reports a failure still goes
  // through all the readers, as do both dialects on the same data.
  readRecords(envelope, Dialect::subsonic);
  readRecords(envelope, Dialect::navidrome);
  readLenient(envelope);
  readStrict(envelope);
  return 0;
}
