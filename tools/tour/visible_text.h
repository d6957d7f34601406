#pragma once

// The texts a window shows, as it draws them: the window is drawn into a
// device that keeps each text it is handed (the text, where it lands and
// the part of the window its widget may draw in) and draws nothing. So
// labels, buttons, fields and the texts widgets paint themselves are all
// found; a text drawn into a picture first (a widget under a part-way
// opacity effect) is not.

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace tour::visible_text {

struct Shown {
  QString text;
  QRectF box;      // where the text lands, in the window
  QRectF room;     // the part of the window its widget may draw in
  // Whether the text runs past its room's left or right edge (cut), at
  // least partly inside it.
  bool cutAcross() const;
};

// Every text `window` draws now that lies at least partly in its room.
QList<Shown> of(QWidget& window);

// The runs of Chinese characters in `text` ("QQ音乐搜索失败：x" gives
// "音乐搜索失败："): CJK ideographs and their punctuation and full-width forms.
QStringList chineseRuns(const QString& text);

}  // namespace tour::visible_text
