/*
 * Turns the indexes kept in the database into enum values, and enum values into their text forms.
 * One name table per enum serves both directions: its length bounds the indexes that fromIndex
 * accepts, and its entries give the word that text puts after the type name. Each table therefore
 * has to follow its enum in order and length.
 */
#include "database/enums.h"

#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 13> kSourceTypes{
    "local", "bilibili", "netease", "alist", "webdav", "baidu", "aliyun",
    "pan123", "quark", "jellyfin", "navidrome", "emby", "subsonic"};
constexpr std::array<std::string_view, 25> kMusicTypes{
    "all", "recent", "playlist", "artist", "album", "genre", "search", "favorite", "tracklist",
    "netease", "alist", "webdav", "baidu", "aliyun", "pan123", "quark", "pan115", "onedrive",
    "google", "amazon", "dropbox", "pplugin", "box", "local", "online"};
constexpr std::array<std::string_view, 10> kPluginTypes{
    "alist", "webdav", "baidu", "aliyun", "pan123", "quark", "jellyfin", "navidrome", "emby", "subsonic"};
constexpr std::array<std::string_view, 4> kGetDataTypes{"normal", "parent", "favorite", "search"};

template <typename E, size_t N>
std::optional<E> fromIndex(int index, const std::array<std::string_view, N>&) {
  // Only the table's length N is used here, not its names. With the 13 source types, 12 gives
  // subsonic, while 13 and -1 give nullopt.
  if (index < 0 || index >= static_cast<int>(N)) return std::nullopt;
  return static_cast<E>(index);
}

template <size_t N>
QString text(const char* type, int index, const std::array<std::string_view, N>& names) {
  // A value beyond the table makes at() throw std::out_of_range, so a new enum value needs its
  // name in the table too. MusicType::netease has index 9 and gives "MusicType.netease".
  const auto name = names.at(static_cast<size_t>(index));
  return QLatin1String(type) + QLatin1Char('.') + QLatin1String(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

std::optional<SourceType> sourceTypeFromIndex(int index) { return fromIndex<SourceType>(index, kSourceTypes); }
std::optional<MusicType> musicTypeFromIndex(int index) { return fromIndex<MusicType>(index, kMusicTypes); }
std::optional<PluginType> pluginTypeFromIndex(int index) { return fromIndex<PluginType>(index, kPluginTypes); }
std::optional<GetDataType> getDataTypeFromIndex(int index) { return fromIndex<GetDataType>(index, kGetDataTypes); }

QString toString(SourceType v) { return text("SourceType", toIndex(v), kSourceTypes); }
QString toString(MusicType v) { return text("MusicType", toIndex(v), kMusicTypes); }
QString toString(PluginType v) { return text("PluginType", toIndex(v), kPluginTypes); }
QString toString(GetDataType v) { return text("GetDataType", toIndex(v), kGetDataTypes); }
