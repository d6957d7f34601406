// The Emby and Jellyfin answer readers: any bytes as an answer body, read
// as a sign-in, as a listing (its "Items" and the libraries among them) and,
// for each item, as the image links it names. A link is always one of the
// server's own.

#include "answer_fuzz.h"
#include "api/emby/media_browser_answers.h"

namespace {

const QString kBase = QStringLiteral("http://127.0.0.1:8096");

void checkLink(const std::optional<QString>& link) {
  if (link && !link->startsWith(kBase + QStringLiteral("/emby/Items/"))) lumo::fuzz::broken("an image link elsewhere");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const mediabrowser::ParsedAnswer parsed = mediabrowser::parseAnswer(lumo::fuzz::bytesOf(data, size));
  if (!parsed.error.isEmpty()) return 0;
  const QJsonObject& answer = parsed.object;
  lumo::fuzz::tolerate<mediabrowser::ApiError>([&] {
    const mediabrowser::Session session = mediabrowser::sessionOf(answer);
    if (session.accessToken.isEmpty() || session.userId.isEmpty()) lumo::fuzz::broken("an empty session");
  });
  QString why;
  const std::optional<QJsonArray> items = mediabrowser::itemsOf(answer, &why);
  if (!items) {
    if (why.isEmpty()) lumo::fuzz::broken("no items and no reason");
    return 0;
  }
  if (mediabrowser::librariesOf(*items).size() != items->size()) lumo::fuzz::broken("a library lost");
  for (const QJsonValue& item : *items) {
    checkLink(mediabrowser::coverLink(kBase, item.toObject()));
    checkLink(mediabrowser::albumCoverLink(kBase, item.toObject()));
  }
  return 0;
}
