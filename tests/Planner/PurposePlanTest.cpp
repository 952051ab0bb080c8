#include <gtest/gtest.h>

#include "Planner/PurposePlan.hpp"

using namespace gridmoor;
using Reason = ClassificationReason;

TEST(PurposePlan, EachGroupOnPagesOfItsOwnThenTheUnsorted) {
    const Reason table{Reason::Table{}};
    const Reason none{Reason::Unclassified{{UnclassifiedCause::NoGenre{}}}};
    const Classification c{{{"w1", GroupID::work, table}, {"u1", std::nullopt, none}, {"m1", GroupID::media, table},
                            {"w2", GroupID::work, table}, {"a1", GroupID::archive, table}, {"u2", std::nullopt, none}}};
    EXPECT_EQ(layoutUnits(c, GroupDefinition::defaults()),
              (std::vector<LayoutUnit>{LayoutUnit::newPage(), LayoutUnit::apps({"w1", "w2"}), LayoutUnit::newPage(),
                                       LayoutUnit::apps({"m1"}), LayoutUnit::newPage(), LayoutUnit::apps({"u1", "u2"})}));

    const Classification archived{{{"a1", GroupID::archive, table}}};
    EXPECT_TRUE(layoutUnits(archived, GroupDefinition::defaults()).empty());
}
