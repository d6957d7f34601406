#pragma once

// The library pages under the music bar that show a track grid: the tracks
// of the chosen genre and the tracks of one cloud drive.
//
// UI thread only.

#include "database/enums.h"

#include <QWidget>

class TrackGridPage;

// "风格": the tracks of `genreProvider`'s genre, A-Z filtered; "No Genre"
// only while the genre list is empty (its first placeholder counts).
class GenrePage : public QWidget {
  Q_OBJECT
 public:
  explicit GenrePage(QWidget* parent = nullptr);
  TrackGridPage* tracks() const { return tracks_; }
  QWidget* noGenre() const { return noGenre_; }

 private:
  TrackGridPage* tracks_;
  QWidget* noGenre_;
};

// "云服务": the tracks a scan of one cloud drive stored (ListNumber::cloudScan).
class PluginMusicPage : public QWidget {
  Q_OBJECT
 public:
  explicit PluginMusicPage(PluginType type, QWidget* parent = nullptr);
  TrackGridPage* tracks() const { return tracks_; }
  PluginType type() const { return type_; }

 private:
  PluginType type_;
  TrackGridPage* tracks_;
};

// "专辑" and "歌手": the library's albums or artists, then the switched-on
// media servers', as cards.
QWidget* makeAlbumPage();
QWidget* makeArtistPage();

// The drive's plugin settings: its catalogue row, its browser at the chosen
// scan folder, then the route "plugin_setting".
void goPluginSettingPage(PluginType type);
// The enum name of a cloud drive ("webdav").
QString pluginTypeName(PluginType type);
