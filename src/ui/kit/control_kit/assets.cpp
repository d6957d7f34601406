/*
 * Turns asset names into compiled-in resource paths and pictures, and lets a worker thread draw
 * pictures before they are asked for. `expect` fills a shared table, `drawExpected` walks it on
 * the worker, and `load` consults it before drawing for itself. One mutex guards the table, and no
 * picture is drawn while it is held. `expect` has to come before `drawExpected`, which returns at
 * the end of the noted list instead of waiting for more.
 */
#include "ui/kit/control_kit/assets.h"

#include "foundation/startup_trace.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

// The pictures live in a static library: register them before the first look-up.
static void initAssetResources() { Q_INIT_RESOURCE(assets); }

namespace assets {

void ensureRegistered() {
  // A local static is initialised once even when threads race here, so the UI thread and the
  // worker may both make the first look-up.
  static const bool once = (initAssetResources(), true);
  Q_UNUSED(once);
}

QString resolve(const QString& name) {
  ensureRegistered();
  if (!name.startsWith(QLatin1String("assets/"))) return {};
  const QString direct = QStringLiteral(":/") + name;
  if (QFile::exists(direct)) return direct;
  const QFileInfo info(name);
  // With no such raster file, "assets/audio/icon_max.png" becomes ":/assets/audio/icon_max.svg".
  // Only the last suffix is replaced.
  const QString svg = QStringLiteral(":/") + info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".svg");
  if (QFile::exists(svg)) return svg;
  return {};
}

bool exists(const QString& name) { return !resolve(name).isEmpty(); }

namespace {

QImage draw(const QString& name, const QSize& size) {
  const QString path = resolve(name);
  if (path.isEmpty()) return {};
  if (path.endsWith(QLatin1String(".svg"))) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return {};
    // An SVG fills exactly the requested size, whatever its own proportions.
    const QSize s = size.isEmpty() ? renderer.defaultSize() : size;
    QImage img(s, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    renderer.render(&p);
    return img;
  }
  QImageReader reader(path);
  // The raster covers the requested size and keeps its proportions, so it can come out larger:
  // 400x200 asked for at 100x100 gives 200x100.
  if (!size.isEmpty()) reader.setScaledSize(reader.size().scaled(size, Qt::KeepAspectRatioByExpanding));
  return reader.read();
}

// The pictures noted for the first screen, by "name|width|height".
struct Ahead {
  enum class State { waiting, drawing, ready };
  struct Entry {
    QString name;
    QSize size;
    State state = State::waiting;
    int loads = 0;  // loads still to take it
    QImage image;
  };

  std::mutex mutex;
  std::condition_variable drawn;
  std::unordered_map<std::string, Entry> entries;
  // Keys in the order first noted. They stay after their entry is taken, so the worker must look
  // each one up again.
  QList<std::string> order;
  // Changed only under the mutex; read without it, so that a load with nothing noted takes no
  // lock.
  std::atomic<bool> active{false};  // entries may be there
};

Ahead& ahead() {
  static Ahead a;
  return a;
}

std::string keyOf(const QString& name, const QSize& size) {
  return QStringLiteral("%1|%2|%3").arg(name).arg(size.width()).arg(size.height()).toStdString();
}

// The noted picture, when there is one for this load: waits while the
// worker draws it; empty when this thread is to draw it.
std::optional<QImage> takeAhead(const QString& name, const QSize& size) {
  Ahead& a = ahead();
  if (!a.active.load(std::memory_order_acquire)) return std::nullopt;
  std::unique_lock lock(a.mutex);
  auto it = a.entries.find(keyOf(name, size));
  if (it == a.entries.end()) return std::nullopt;
  Ahead::Entry& e = it->second;
  if (e.state == Ahead::State::waiting) {
    // Not begun: drawing here is sooner than waiting for the worker's turn.
    if (--e.loads == 0) a.entries.erase(it);
    if (a.entries.empty()) a.active.store(false, std::memory_order_release);
    return std::nullopt;
  }
  // The wait releases the mutex, and the entry may be erased meanwhile; hence a copied key and a
  // fresh look-up instead of `it` or `e`.
  const std::string key = it->first;
  a.drawn.wait(lock, [&] {
    auto found = a.entries.find(key);
    return found == a.entries.end() || found->second.state == Ahead::State::ready;
  });
  it = a.entries.find(key);
  if (it == a.entries.end()) return std::nullopt;
  QImage image = it->second.image;
  if (--it->second.loads == 0) a.entries.erase(it);
  if (a.entries.empty()) a.active.store(false, std::memory_order_release);
  return image;
}

}  // namespace

QImage load(const QString& name, const QSize& size) {
  // Tests for a held value, not for a usable picture: a noted asset that is missing comes back as
  // a null image without a second attempt.
  if (auto image = takeAhead(name, size)) {
    if (StartupTrace::on()) StartupTrace::mark(qPrintable(QStringLiteral("picture drawn ahead: %1").arg(name)));
    return *image;
  }
  QImage image = draw(name, size);
  if (StartupTrace::on())
    StartupTrace::mark(qPrintable(QStringLiteral("picture drawn: %1 %2x%3")
                                      .arg(name)
                                      .arg(size.width())
                                      .arg(size.height())));
  return image;
}

void expect(const QList<Picture>& pictures) {
  Ahead& a = ahead();
  std::lock_guard lock(a.mutex);
  for (const auto& [name, size] : pictures) {
    const std::string key = keyOf(name, size);
    // A repeated pair keeps its entry, drawn or not, and only gains a load.
    auto [it, added] = a.entries.try_emplace(key);
    if (added) {
      it->second.name = name;
      it->second.size = size;
      a.order.push_back(key);
    }
    ++it->second.loads;
  }
  a.active.store(!a.entries.empty(), std::memory_order_release);
}

void drawExpected() {
  Ahead& a = ahead();
  for (int i = 0;; ++i) {
    QString name;
    QSize size;
    std::string key;
    {
      std::lock_guard lock(a.mutex);
      // Checked under the lock each round, so a list emptied by `forgetExpected` ends the loop.
      if (i >= a.order.size()) return;
      key = a.order[i];
      auto it = a.entries.find(key);
      if (it == a.entries.end() || it->second.state != Ahead::State::waiting) continue;
      it->second.state = Ahead::State::drawing;
      name = it->second.name;
      size = it->second.size;
    }
    // Drawn outside the lock, so loads of other pictures go on meanwhile.
    QImage image = draw(name, size);
    {
      std::lock_guard lock(a.mutex);
      if (auto it = a.entries.find(key); it != a.entries.end()) {
        it->second.image = std::move(image);
        it->second.state = Ahead::State::ready;
      }
    }
    // Loads of different pictures share this condition, so all are woken and each checks its own
    // key.
    a.drawn.notify_all();
  }
}

void forgetExpected() {
  Ahead& a = ahead();
  {
    std::lock_guard lock(a.mutex);
    // The worker drops a picture it finishes after this; a load waiting
    // for one draws it itself.
    a.entries.clear();
    a.order.clear();
    a.active.store(false, std::memory_order_release);
  }
  // Waiting loads wake now, not when the worker finishes its picture.
  a.drawn.notify_all();
}

}  // namespace assets
