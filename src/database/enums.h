#pragma once

// The enumerations every subsystem shares with the library database. Each is
// stored in the database (or passed to it) as its index, so the order of the
// values is part of the file format: append, never reorder.

#include <QString>

#include <optional>

// Where a track or a library item comes from (`audios.source_type`, the
// `sourceType` of `Album`, `Artist`, `Genre`, `Playlist`).
enum class SourceType {
  local,
  bilibili,
  netease,
  alist,
  webdav,
  baidu,
  aliyun,
  pan123,
  quark,
  jellyfin,
  navidrome,
  emby,
  subsonic,
};

// The list kinds of the library views. The index of `all`, `recent`,
// `playlist`, `netease` and `alist`..`quark` is also the number of the
// stored list in `audios.category` (see `ListNumber`).
enum class MusicType {
  all,
  recent,
  playlist,
  artist,
  album,
  genre,
  search,
  favorite,
  tracklist,
  netease,
  alist,
  webdav,
  baidu,
  aliyun,
  pan123,
  quark,
  pan115,
  onedrive,
  google,
  amazon,
  dropbox,
  pplugin,
  box,
  local,
  online,
};

// The plugin kinds in catalogue order (`users.type`). A cloud-drive scan
// stores its tracks under list number 10 + the index.
enum class PluginType {
  alist,
  webdav,
  baidu,
  aliyun,
  pan123,
  quark,
  jellyfin,
  navidrome,
  emby,
  subsonic,
};

// How an album or artist list is filtered.
enum class GetDataType {
  normal,    // every item
  parent,    // the items of the parent whose id is the keyword (an artist's albums)
  favorite,  // items with at least one favourite track
  search,    // items whose name contains the keyword
};

constexpr int toIndex(SourceType v) { return static_cast<int>(v); }
constexpr int toIndex(MusicType v) { return static_cast<int>(v); }
constexpr int toIndex(PluginType v) { return static_cast<int>(v); }
constexpr int toIndex(GetDataType v) { return static_cast<int>(v); }

// Index to value; none when the index is out of range (a row written by a
// newer program, a damaged setting).
std::optional<SourceType> sourceTypeFromIndex(int index);
std::optional<MusicType> musicTypeFromIndex(int index);
std::optional<PluginType> pluginTypeFromIndex(int index);
std::optional<GetDataType> getDataTypeFromIndex(int index);

// Text forms: "SourceType.local", "MusicType.all", "PluginType.alist",
// "GetDataType.normal".
QString toString(SourceType v);
QString toString(MusicType v);
QString toString(PluginType v);
QString toString(GetDataType v);

// The list numbers that `audios.category` holds. Built-in lists have no
// `categorys` row; user track lists are numbered from `userListFirst` up.
namespace ListNumber {
inline constexpr int library = 0;          // local tracks and the library copies of favourites
inline constexpr int recent = 1;           // recently played, newest = largest id
inline constexpr int playQueue = 2;        // the stored play queue, in queue order
inline constexpr int neteaseAlbums = 9;    // cached songs of online albums
inline constexpr int cloudScanFirst = 10;  // 10 alist .. 15 quark
inline constexpr int cloudScanLast = 15;
// Local files the library leaves out, each row the file's track as it was
// (its path, identity and size): those the user deleted from the library and
// those that could not be read. A scan leaves such a file alone while it has
// that size. No view reads this list.
inline constexpr int leftOut = 99;
inline constexpr int userListFirst = 100;          // user track lists
inline constexpr int neteasePlaylistOffset = 1000;  // online playlist id + 1000

// The list a cloud drive's scan fills: 10 + the plugin index (alist..quark).
constexpr int cloudScan(PluginType type) { return cloudScanFirst + toIndex(type); }
// The stored list of a list kind (all, recent, playlist, netease, alist..quark):
// the kind's own index.
constexpr int of(MusicType type) { return toIndex(type); }
// The cache list of one online playlist or top list.
constexpr qint64 neteasePlaylist(qint64 playlistId) { return playlistId + neteasePlaylistOffset; }
}  // namespace ListNumber
