/*
 * Turns an image into swatches through a histogram: `fromImage` shrinks the picture, counts its
 * pixels per 15-bit colour, cuts the list of counted colours into boxes and averages each box.
 * Boxes are index ranges into one shared `entries` vector, so a split may reorder that vector only
 * inside its own range. The named colours are then picked from the sorted swatches one after
 * another, an earlier pick taking its colour away from later ones. An image without a usable
 * colour gives no swatches and no named colours.
 */
#include "ui/shared/supply/palette.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <queue>

namespace {

struct Hsl {
  double h = 0, s = 0, l = 0;
};

// Hue is in degrees from 0 up to 360, saturation and lightness run from 0 to 1. Greys return early
// with hue and saturation 0, which also keeps black and white from dividing by zero below.
Hsl hslOf(const QColor& c) {
  const double r = c.redF(), g = c.greenF(), b = c.blueF();
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const double delta = mx - mn;
  Hsl out;
  out.l = (mx + mn) / 2;
  if (delta == 0) return out;
  if (mx == r) out.h = std::fmod((g - b) / delta, 6.0);
  else if (mx == g) out.h = (b - r) / delta + 2;
  else out.h = (r - g) / delta + 4;
  // The added 360 lifts negative hues: (255, 0, 128) gives about -30 degrees here and ends near
  // 330.
  out.h = std::fmod(out.h * 60 + 360, 360);
  out.s = delta / (1 - std::abs(2 * out.l - 1));
  return out;
}

// Colours no palette should offer: near black, near white, and the band of
// skin tones along the red "I line".
bool ignored(const QColor& c) {
  const Hsl x = hslOf(c);
  return x.l <= 0.05 || x.l >= 0.95 || (x.h >= 10 && x.h <= 37 && x.s <= 0.82);
}

struct Entry {
  std::array<int, 3> rgb5;
  int count;
};

// `end` is exclusive while `lo` and `hi` are inclusive, so a box of one colour has volume 1.
struct Box {
  int begin, end;  // range in the entry array
  std::array<int, 3> lo, hi;
  long volume() const { return long(hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1); }
};

// Needs a range with at least one entry; an empty one would keep the inverted start bounds.
void fit(Box& b, const std::vector<Entry>& e) {
  b.lo = {31, 31, 31};
  b.hi = {0, 0, 0};
  for (int i = b.begin; i < b.end; ++i)
    for (int d = 0; d < 3; ++d) {
      b.lo[d] = std::min(b.lo[d], e[i].rgb5[d]);
      b.hi[d] = std::max(b.hi[d], e[i].rgb5[d]);
    }
}

// Takes a double because box means are fractional: 12.5 becomes 103, and 31 becomes 255.
int to8(double v5) { return std::clamp(int(std::lround(v5 * 255.0 / 31.0)), 0, 255); }

struct Target {
  double minS, targetS, maxS, minL, targetL, maxL;
};

}  // namespace

QList<QColor> Palette::colors() const {
  QList<QColor> out;
  for (const auto& s : swatches) out.append(s.color);
  return out;
}

Palette Palette::fromImage(const QImage& source, int maxColors) {
  Palette palette;
  if (source.isNull()) return palette;
  QImage img = source;
  constexpr double kMaxArea = 112.0 * 112.0;
  const double area = double(img.width()) * img.height();
  if (area > kMaxArea) {
    const double scale = std::sqrt(kMaxArea / area);
    // A thin strip can round down to nothing: 20000 x 1 scales by about 0.79, so its height would
    // be 0 without the minimum of 1.
    img = img.scaled(std::max(1, int(img.width() * scale)), std::max(1, int(img.height() * scale)),
                     Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  // The scan lines are read as `QRgb` below, which needs this 32-bit, non-premultiplied layout.
  img = img.convertToFormat(QImage::Format_ARGB32);

  QHash<int, int> histogram;
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      if (qAlpha(line[x]) < 128) continue;
      // Red sits in bits 10 to 14, green in 5 to 9, blue in 0 to 4: (255, 128, 0) becomes 31, 16,
      // 0 and the key 32256.
      const int key = ((qRed(line[x]) >> 3) << 10) | ((qGreen(line[x]) >> 3) << 5) | (qBlue(line[x]) >> 3);
      ++histogram[key];
    }
  }
  std::vector<Entry> entries;
  for (auto it = histogram.cbegin(); it != histogram.cend(); ++it) {
    const std::array<int, 3> c{(it.key() >> 10) & 31, (it.key() >> 5) & 31, it.key() & 31};
    if (ignored(QColor(to8(c[0]), to8(c[1]), to8(c[2])))) continue;
    entries.push_back({c, it.value()});
  }
  if (entries.empty()) return palette;

  // Median cut: always split the box of the largest volume.
  auto cmp = [](const Box& a, const Box& b) { return a.volume() < b.volume(); };
  std::priority_queue<Box, std::vector<Box>, decltype(cmp)> queue(cmp);
  Box all{0, int(entries.size()), {}, {}};
  fit(all, entries);
  queue.push(all);
  std::vector<Box> done;
  // A split replaces one box by two, so the total grows by one a round. One-colour boxes move to
  // `done` and still count, and the loop also ends when no other kind is left.
  while (!queue.empty() && int(queue.size() + done.size()) < maxColors) {
    Box b = queue.top();
    queue.pop();
    if (b.end - b.begin < 2) {
      done.push_back(b);
      continue;
    }
    int dim = 0;
    for (int d = 1; d < 3; ++d)
      if (b.hi[d] - b.lo[d] > b.hi[dim] - b.lo[dim]) dim = d;
    std::sort(entries.begin() + b.begin, entries.begin() + b.end, [dim](const Entry& x, const Entry& y) {
      return x.rgb5[dim] != y.rgb5[dim] ? x.rgb5[dim] < y.rgb5[dim] : x.count < y.count;
    });
    long total = 0;
    for (int i = b.begin; i < b.end; ++i) total += entries[i].count;
    long run = 0;
    int split = b.begin;
    for (int i = b.begin; i < b.end; ++i) {
      run += entries[i].count;
      // Counts 10, 50, 40 have half 50, so the run stops at the second colour and the left box
      // takes two. With 1, 1, 8 it stops at the last, and the clamp moves the split back by one.
      if (run >= total / 2) {
        split = i;
        break;
      }
    }
    split = std::clamp(split, b.begin, b.end - 2);  // both halves keep a colour
    Box left{b.begin, split + 1, {}, {}}, right{split + 1, b.end, {}, {}};
    fit(left, entries);
    fit(right, entries);
    queue.push(left);
    queue.push(right);
  }
  while (!queue.empty()) {
    done.push_back(queue.top());
    queue.pop();
  }

  for (const Box& b : done) {
    double r = 0, g = 0, bl = 0;
    long n = 0;
    for (int i = b.begin; i < b.end; ++i) {
      r += double(entries[i].rgb5[0]) * entries[i].count;
      g += double(entries[i].rgb5[1]) * entries[i].count;
      bl += double(entries[i].rgb5[2]) * entries[i].count;
      n += entries[i].count;
    }
    if (n == 0) continue;
    const QColor c(to8(r / n), to8(g / n), to8(bl / n));
    // Tested again because the mean of accepted colours can itself fall into an ignored range.
    if (ignored(c)) continue;
    palette.swatches.append({c, int(n)});
  }
  std::stable_sort(palette.swatches.begin(), palette.swatches.end(),
                   [](const PaletteSwatch& a, const PaletteSwatch& b) { return a.population > b.population; });

  int maxPopulation = 0;
  for (const auto& s : palette.swatches) maxPopulation = std::max(maxPopulation, s.population);
  QList<QColor> used;
  // The ranges are hard limits and the score only ranks what passes them. For the muted target,
  // saturation 0.2, lightness 0.6 and half the top population score 0.216 + 0.468 + 0.12 = 0.804.
  // On a tie the more populous swatch stays, since it comes first.
  auto pick = [&](const Target& t) -> std::optional<QColor> {
    std::optional<QColor> best;
    double bestScore = -1;
    for (const auto& s : palette.swatches) {
      const Hsl x = hslOf(s.color);
      if (x.s < t.minS || x.s > t.maxS || x.l < t.minL || x.l > t.maxL || used.contains(s.color)) continue;
      const double score = 0.24 * (1 - std::abs(x.s - t.targetS)) + 0.52 * (1 - std::abs(x.l - t.targetL)) +
                           0.24 * (double(s.population) / std::max(1, maxPopulation));
      if (score > bestScore) {
        bestScore = score;
        best = s.color;
      }
    }
    if (best) used.append(*best);
    return best;
  };
  // The order matters because ranges overlap: a vivid colour of lightness 0.6 fits both of the
  // first two targets and can go to `lightVibrant`, leaving `vibrant` to another swatch.
  palette.lightVibrant = pick({0.35, 1.0, 1.0, 0.55, 0.74, 1.0});
  palette.vibrant = pick({0.35, 1.0, 1.0, 0.3, 0.5, 0.7});
  palette.darkVibrant = pick({0.35, 1.0, 1.0, 0.0, 0.26, 0.45});
  palette.lightMuted = pick({0.0, 0.3, 0.4, 0.55, 0.74, 1.0});
  palette.muted = pick({0.0, 0.3, 0.4, 0.3, 0.5, 0.7});
  palette.darkMuted = pick({0.0, 0.3, 0.4, 0.0, 0.26, 0.45});
  return palette;
}
