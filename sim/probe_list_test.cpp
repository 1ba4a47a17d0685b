/*
 * Checks lookup by number within and beyond the list, and that a returned probe is detached from
 * it.
 */
#include "sim/probe_list.h"

#include <gtest/gtest.h>

TEST(ProbeList, ItemsAreCopiesNumberedFromOne) {
  ProbeList probes;
  EXPECT_FALSE(probes.Item(1));
  probes.Add({72, kPositionProbe});
  probes.Add({1.5, kTimeProbe});
  EXPECT_EQ(probes.Count(), 2u);
  EXPECT_EQ(probes.Item(2)->kind, kTimeProbe);
  EXPECT_EQ(probes.Item(0)->value, 72);  // 0 gives the first probe
  EXPECT_FALSE(probes.Item(3));
  std::optional<Probe> copy = probes.Item(1);
  // Alters the local copy alone.
  copy->value = 5;
  EXPECT_EQ(probes.Item(1)->value, 72);
}
