/*
 * Each gap is a bare widget whose size policy does the work, and a negative size or stretch counts
 * as 0.
 */
#include "ui/shared/widgets/size_ex.h"

namespace SizeEx {

QWidget* hSpace(int n) {
  auto* w = new QWidget;
  w->setFixedWidth(std::max(0, n));
  w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
  return w;
}

QWidget* vSpace(int n) {
  auto* w = new QWidget;
  w->setFixedHeight(std::max(0, n));
  w->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  return w;
}

QWidget* flex(int n) {
  auto* w = new QWidget;
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Both directions get the factor because a box layout reads only the one along its own axis.
  policy.setHorizontalStretch(std::max(0, n));
  policy.setVerticalStretch(std::max(0, n));
  w->setSizePolicy(policy);
  w->setMinimumSize(0, 0);
  return w;
}

}  // namespace SizeEx
