/*
 * Formats seconds and dates as short texts, clamping negative seconds to 0 before the divisions.
 */
#include "ui/shared/supply/track_summary.h"

QString minuteString(int seconds) {
  seconds = std::max(0, seconds);
  return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

namespace track_summary {

// The local date decides, so a UTC time late on 31 January can give February.
QString formatYear(const QDateTime& date) {
  const QDate d = date.toLocalTime().date();
  return QStringLiteral("%1-%2").arg(d.year()).arg(d.month(), 2, 10, QLatin1Char('0'));
}

QString formatDuration(qint64 seconds) {
  seconds = std::max<qint64>(0, seconds);
  return QStringLiteral("%1h %2m").arg(seconds / 3600).arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'));
}

}  // namespace track_summary
