/*
 * Derives the screens' text styles from the typography scale, each on its first use, and hands out
 * references that stay valid until the program ends. Names that share a look forward to one
 * definition and return the very same object, so editing that definition changes all of them.
 * Giving one of them a look of its own means replacing its forwarding function with a separate
 * definition.
 */
#include "ui/kit/text_styles.h"

#include "ui/kit/control_kit/typography.h"

namespace TextStyles {
namespace {
// Initialised at program start, so a style that uses these greys must not be requested from
// another file's static initialisers.
const QColor kGrey500(0xFF9E9E9E);
const QColor kGrey400(0xFFBDBDBD);
}  // namespace

// The expression is evaluated once, at the first call; later changes to its source do not reach
// the stored style.
#define LUMO_TEXT_STYLE(name, expr)  \
  const TextStyle& name() {          \
    static const TextStyle s = expr; \
    return s;                        \
  }

LUMO_TEXT_STYLE(audioTitle, Typography::bodyMedium().withSize(14))
LUMO_TEXT_STYLE(audioSubtitle, Typography::light().withSize(10))
const TextStyle& playpositionTitle() { return audioSubtitle(); }
LUMO_TEXT_STYLE(audioCounter, Typography::medium())
const TextStyle& playlistTitle() { return audioCounter(); }
LUMO_TEXT_STYLE(audioTrailing, Typography::regular().withSize(12))
const TextStyle& playseekTitle() { return audioTrailing(); }
LUMO_TEXT_STYLE(audioPopupMenu, Typography::regular())
LUMO_TEXT_STYLE(musicBar, Typography::regular().withSize(14))
LUMO_TEXT_STYLE(pluginTitle, Typography::titleMedium().withSize(18))
const TextStyle& bannerTitle() { return pluginTitle(); }
const TextStyle& lyricTitle() { return pluginTitle(); }
// A colour set here is fixed and stays the same in light and dark themes.
LUMO_TEXT_STYLE(pluginItemTitle, Typography::light().withColor(kGrey500))
LUMO_TEXT_STYLE(pluginSubTitle, Typography::regular().withColor(kGrey400))
LUMO_TEXT_STYLE(collectTitle, Typography::bodyMedium().withSize(14).withColor(Qt::white).withWeight(500))
LUMO_TEXT_STYLE(collectSubTitle, Typography::regular().withSize(10).withColor(Qt::white))
LUMO_TEXT_STYLE(collectDetailTitle, Typography::displaySmall())
LUMO_TEXT_STYLE(collectDetailSubTitle, Typography::regular().withSize(16).withColor(kGrey500))
LUMO_TEXT_STYLE(desktopTitle, Typography::bold())
const TextStyle& searchTitle() { return desktopTitle(); }
LUMO_TEXT_STYLE(playviewTitle, Typography::titleMedium())
LUMO_TEXT_STYLE(playviewSubtitle, Typography::light().withSize(12))
LUMO_TEXT_STYLE(playlistCounter, Typography::black().withSize(14))
LUMO_TEXT_STYLE(searchRecent, Typography::bodyMedium())
const TextStyle& settingTitle() { return searchRecent(); }
LUMO_TEXT_STYLE(searchResultContent, Typography::light())
LUMO_TEXT_STYLE(userTitle, Typography::titleLarge().withSize(20))
LUMO_TEXT_STYLE(userSubTitle, Typography::light().withColor(kGrey500))
const TextStyle& settingSubTitle() { return userSubTitle(); }
LUMO_TEXT_STYLE(userInOutTitle, Typography::bodyLarge())
#undef LUMO_TEXT_STYLE
}  // namespace TextStyles
