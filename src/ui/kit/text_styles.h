#pragma once

// The named text styles of the screens, each made once from a kit style.
// Styles listed together in one declaration line are equal value for value.

#include "ui/kit/control_kit/text_style.h"

namespace TextStyles {
const TextStyle& audioTitle();
const TextStyle& audioSubtitle();
const TextStyle& playpositionTitle();
const TextStyle& audioCounter();
const TextStyle& playlistTitle();
const TextStyle& audioTrailing();
const TextStyle& playseekTitle();
const TextStyle& audioPopupMenu();
const TextStyle& musicBar();
const TextStyle& pluginTitle();
const TextStyle& bannerTitle();
const TextStyle& lyricTitle();
const TextStyle& pluginItemTitle();
const TextStyle& pluginSubTitle();
const TextStyle& collectTitle();
const TextStyle& collectSubTitle();
const TextStyle& collectDetailTitle();
const TextStyle& collectDetailSubTitle();
const TextStyle& desktopTitle();
const TextStyle& searchTitle();
const TextStyle& playviewTitle();
const TextStyle& playviewSubtitle();
const TextStyle& playlistCounter();
const TextStyle& searchRecent();
const TextStyle& settingTitle();
const TextStyle& searchResultContent();
const TextStyle& userTitle();
const TextStyle& userSubTitle();
const TextStyle& settingSubTitle();
const TextStyle& userInOutTitle();
}  // namespace TextStyles
