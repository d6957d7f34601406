#include "ui/screens/shell/placeholder_pages.h"

#include "ui/shared/routers/router_view.h"

#include <QLabel>
#include <QVBoxLayout>

namespace placeholder_pages {

namespace {

// An empty page that says which page will be here.
class NamedPage : public QWidget {
 public:
  explicit NamedPage(const QString& name) {
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(name, this);
    label->setAlignment(Qt::AlignCenter);
    label->setObjectName(QStringLiteral("standInName"));
    QFont f = label->font();
    // The application font is sized in pixels.
    if (f.pixelSize() > 0) f.setPixelSize(qRound(f.pixelSize() * 1.4));
    else f.setPointSizeF(f.pointSizeF() * 1.4);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(128, 128, 128));
    label->setPalette(pal);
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
    if (!registry.contains(name)) registry.insert(name, [name](const RouteState&) { return new NamedPage(name); });
}

}  // namespace placeholder_pages
