#include "ui/screens/shell/placeholder_pages.h"

#include "ui/kit/theme.h"
#include "ui/shared/routers/router_view.h"

#include <QLabel>
#include <QVBoxLayout>

namespace placeholder_pages {

namespace {

// An empty page that says it comes with the online services (the route's
// page name stays its object name, for the router and tests).
class ComingPage : public QWidget {
 public:
  explicit ComingPage(const QString& name) {
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(comingText(), this);
    label->setAlignment(Qt::AlignCenter);
    label->setObjectName(QStringLiteral("standInText"));
    QFont f = label->font();
    // The application font is sized in pixels.
    if (f.pixelSize() > 0) f.setPixelSize(qRound(f.pixelSize() * 1.4));
    else f.setPointSizeF(f.pointSizeF() * 1.4);
    label->setFont(f);
    auto paint = [label] {
      QPalette pal = label->palette();
      pal.setColor(QPalette::WindowText, Theme::scheme().onSurfaceVariant);
      label->setPalette(pal);
    };
    paint();
    connect(&Theme::instance(), &Theme::changed, label, paint);
    layout->addWidget(label);
  }
};

}  // namespace

void registerUnbuiltPages() {
  auto& registry = pageRegistry();
  QStringList names;
  for (const auto& r : pageRoutes()) names << r.page;
  for (const auto& r : rootRoutes()) names << r.page;
  for (const QString& name : names)
    if (!registry.contains(name)) registry.insert(name, [name](const RouteState&) { return new ComingPage(name); });
}

}  // namespace placeholder_pages
