#pragma once

// Rebuilding a widget tree from providers.
//
// A `Consumer` owns one child widget made by its builder. The builder reads
// and watches providers through the `Ref` it gets; when a watched provider
// changes, the Consumer throws the whole child away (kit::retire) and calls
// the builder again (on the next turn of the event loop, several changes
// coalescing into one rebuild). Everything the old tree held itself (scroll
// positions, text typed, animations) starts over; state in providers and
// in global objects such as the routers survives, because those never
// belong to the tree. Auto-dispose providers survive too: the new tree is built in the
// same turn the old one is retired, so it watches them again before their
// disposal check runs.
//
//   auto* root = new Consumer([](lumo::Ref& ref) {
//     ref.watch(appStateProvider());
//     return new MainPage;
//   });
//
// UI thread only.

#include "foundation/state.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class Consumer : public QWidget, private lumo::Ref {
  Q_OBJECT
 public:
  using Builder = std::function<QWidget*(lumo::Ref& ref)>;

  explicit Consumer(Builder builder, QWidget* parent = nullptr);
  ~Consumer() override;

  QWidget* child() const { return child_; }
  lumo::Ref& ref() { return *this; }
  int buildCount() const { return builds_; }

  // Throws the tree away and builds it again now; the old tree is deleted
  // only once control is back in the event loop.
  void rebuild();
  void scheduleRebuild();

 Q_SIGNALS:
  void rebuilt();

 private:
  QObject* context() override { return scope_.get(); }
  void markNeedsBuild() override { scheduleRebuild(); }

  Builder builder_;
  std::unique_ptr<QObject> scope_;
  QPointer<QWidget> child_;
  bool scheduled_ = false;
  int builds_ = 0;
};
