#pragma once

// The kit's icon set: our own line-art icons on a 24 x 24 grid, stored as
// SVG resources (":/assets/icons/<name>.svg") and tinted when drawn.
//
// An icon is named by its file's base name; the constants below are the
// icons the screens use. Adding an icon is adding its SVG to assets.qrc.

#include <QColor>
#include <QImage>
#include <QString>

using IconData = QString;

namespace Icons {
inline const IconData playArrowRounded = QStringLiteral("play_arrow_rounded");
inline const IconData pauseRounded = QStringLiteral("pause_rounded");
inline const IconData refreshRounded = QStringLiteral("refresh_rounded");
inline const IconData skipPrevious = QStringLiteral("skip_previous");
inline const IconData skipNext = QStringLiteral("skip_next");
inline const IconData shuffle = QStringLiteral("shuffle");
inline const IconData repeat = QStringLiteral("repeat");
inline const IconData repeatOne = QStringLiteral("repeat_one");
inline const IconData volumeUp = QStringLiteral("volume_up_rounded");
inline const IconData volumeDown = QStringLiteral("volume_down_rounded");
inline const IconData volumeOff = QStringLiteral("volume_off_rounded");
inline const IconData search = QStringLiteral("search");
inline const IconData clear = QStringLiteral("clear");
inline const IconData add = QStringLiteral("add");
inline const IconData addBox = QStringLiteral("add_box_outlined");
inline const IconData deleteForever = QStringLiteral("delete_forever_rounded");
inline const IconData settings = QStringLiteral("settings");
inline const IconData favorite = QStringLiteral("favorite");
inline const IconData favoriteBorder = QStringLiteral("favorite_border");
inline const IconData moreHoriz = QStringLiteral("more_horiz");
inline const IconData arrowDropDown = QStringLiteral("arrow_drop_down_rounded");
inline const IconData arrowDropUp = QStringLiteral("arrow_drop_up_rounded");
inline const IconData chevronLeft = QStringLiteral("chevron_left_rounded");
inline const IconData chevronRight = QStringLiteral("chevron_right_rounded");
inline const IconData playlistAdd = QStringLiteral("playlist_add_circle_outlined");
inline const IconData listBulleted = QStringLiteral("format_list_bulleted");
inline const IconData album = QStringLiteral("album");
inline const IconData musicNote = QStringLiteral("music_note");
inline const IconData folder = QStringLiteral("folder");
inline const IconData home = QStringLiteral("home");
inline const IconData lock = QStringLiteral("lock");
inline const IconData logout = QStringLiteral("logout");
inline const IconData visibility = QStringLiteral("visibility");
inline const IconData visibilityOff = QStringLiteral("visibility_off");
inline const IconData myLocation = QStringLiteral("my_location");
inline const IconData editNote = QStringLiteral("edit_note");
inline const IconData person = QStringLiteral("person");
inline const IconData accountBoxOutlined = QStringLiteral("account_box_outlined");
inline const IconData albumOutlined = QStringLiteral("album_outlined");
inline const IconData musicOff = QStringLiteral("music_off");
inline const IconData stopCircleOutlined = QStringLiteral("stop_circle_outlined");
inline const IconData ballotOutlined = QStringLiteral("ballot_outlined");
inline const IconData fullscreen = QStringLiteral("fullscreen");
inline const IconData manageSearch = QStringLiteral("manage_search");
}  // namespace Icons

namespace icons {
QString resourcePath(const IconData& icon);
bool exists(const IconData& icon);
// The icon drawn `size` logical pixels square at device pixel ratio `dpr`,
// every pixel in `color` with the icon's own alpha.
QImage render(const IconData& icon, double size, const QColor& color, double dpr = 1.0);
}  // namespace icons
