#include "ui/shared/widgets/consumer.h"

#include "ui/kit/retire.h"

#include <QTimer>
#include <QVBoxLayout>

Consumer::Consumer(Builder builder, QWidget* parent) : QWidget(parent), builder_(std::move(builder)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  rebuild();
}

Consumer::~Consumer() {
  // Drop the watches before the tree: a provider change during teardown
  // must not schedule a rebuild of a dying widget.
  scope_.reset();
}

void Consumer::rebuild() {
  scheduled_ = false;
  // A fresh scope ends every watch of the previous build.
  scope_ = std::make_unique<QObject>();
  // A drag's own event loop runs this timer inside a handler of the old tree.
  kit::retire(child_);
  QWidget* next = builder_(*this);
  ++builds_;
  if (next) {
    next->setParent(this);
    layout()->addWidget(next);
    next->show();
  }
  child_ = next;
  Q_EMIT rebuilt();
}

void Consumer::scheduleRebuild() {
  if (scheduled_) return;
  scheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    if (scheduled_) rebuild();
  });
}
