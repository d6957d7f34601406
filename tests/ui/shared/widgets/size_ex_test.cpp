/*
 * Checks in real Qt layouts that a fixed space keeps its size while flexible ones split the
 * remaining width.
 */
#include "ui/shared/widgets/size_ex.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(SizeEx, SpacesAreFixedAndFlexSharesTheFreeSpaceByItsFactor) {
  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  QWidget* gap = SizeEx::hSpace(12);
  QWidget* one = SizeEx::flex(1);
  QWidget* two = SizeEx::flex(2);
  layout->addWidget(gap);
  layout->addWidget(one);
  layout->addWidget(two);
  // Without margins or spacing, 312 - 12 leaves 300, shared 1 to 2 as 100 and 200.
  row.resize(312, 40);
  row.show();
  // Lays out at once, without waiting for events.
  layout->activate();
  EXPECT_EQ(gap->width(), 12);
  EXPECT_EQ(one->width(), 100);
  EXPECT_EQ(two->width(), 200);

  QWidget column;
  auto* v = new QVBoxLayout(&column);
  QWidget* vgap = SizeEx::vSpace(8);
  v->addWidget(vgap);
  column.resize(50, 300);
  column.show();
  v->activate();
  EXPECT_EQ(vgap->height(), 8);
}

}  // namespace
