#pragma once

// `LyricSourceTile`: one lyric search (or scrape) result: a small label
// ("LRC", "逐字") and the result's line at the player's position, on one
// line cut with an ellipsis. The line is the last one starting before the
// position, or the first line before any starts. A tap runs the tile's own
// action when it has one; otherwise the result becomes the current lyric
// at once and is stored in the lyric cache for the playing track (not for
// the empty track, which has no cache file).
//
// UI thread only.

#include "lyrics/lyric.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class LyricSourceTile : public QWidget {
  Q_OBJECT
 public:
  LyricSourceTile(lumo::Lyric lyric, QString label, std::optional<QColor> color = std::nullopt,
                  std::function<void()> onTap = {}, QWidget* parent = nullptr);

  // The text shown for `positionMs`: a plain line's content, or a
  // word-timed line's content with "┃" and its translation.
  static QString lineText(const lumo::Lyric& lyric, qint64 positionMs);
  QString label() const { return label_; }
  QString text() const { return text_; }
  const lumo::Lyric& lyric() const { return lyric_; }
  void tap();

  QSize sizeHint() const override { return {240, 32}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  void follow(qint64 positionMs);

  lumo::Lyric lyric_;
  QString label_;
  std::optional<QColor> color_;
  std::function<void()> onTap_;
  QString text_;
  bool hovered_ = false;
};
