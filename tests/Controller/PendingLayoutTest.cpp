// The pending layout on its own: its summary lines, and what Revert, a refused edit and a clear
// leave of the target and of its history.

#include <gtest/gtest.h>

#include "Controller/PendingLayout.hpp"
#include "Planner/LayoutEditor.hpp"
#include "PropertyList/JsonBridge.hpp"

using arranzo::PendingLayout;
using arranzo::PendingSummary;
using gridmoor::DropTarget;
using gridmoor::IconState;

namespace {

// The dock, then two pages: an app and a folder, then two apps.
IconState phoneLayout() {
    return IconState::fromPlistObject(gridmoor::plist::fromJson(gridmoor::plist::parseJson(R"([
      [{"bundleIdentifier": "com.example.phone"}],
      [{"bundleIdentifier": "com.example.bank"},
       {"listType": "folder", "displayName": "Tools", "iconLists": [[{"bundleIdentifier": "com.example.game"}]]}],
      [{"bundleIdentifier": "com.example.red"}, {"bundleIdentifier": "com.example.blue"}]])")));
}

}  // namespace

TEST(PendingLayout, SummaryReadsAsTheOriginAndTheEditsSay) {
    struct Case {
        std::optional<std::string> origin;
        int edits;
        std::optional<PendingSummary> expected;
    };
    const std::string notApplied = "Not applied to your iPhone yet.";
    const Case cases[] = {
        {std::nullopt, 0, std::nullopt},
        {"Organized your apps by color.", 0, PendingSummary{"Organized your apps by color.", notApplied}},
        {"Organized your apps by color.", 1, PendingSummary{"Organized your apps by color.", "1 manual edit · " + notApplied}},
        {std::nullopt, 1, PendingSummary{"You edited the preview 1 time.", notApplied}},
        {std::nullopt, 2, PendingSummary{"You edited the preview 2 times.", notApplied}},
    };
    const IconState phone = phoneLayout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edits);
        PendingLayout pending;
        if (c.origin) pending.propose(phone, *c.origin);
        for (int i = 0; i < c.edits; ++i) pending.move("com.example.blue", DropTarget{DropTarget::Page{2, 0}}, phone, gridmoor::HomeScreenGeometry::iPhone);
        EXPECT_EQ(pending.summary(), c.expected);
    }
    PendingLayout noted;
    noted.propose(phone, "Organized your apps into 2 groups by purpose.");
    noted.setNote("3 apps sorted without their App Store genre");
    EXPECT_EQ(noted.summary()->detail, "3 apps sorted without their App Store genre · " + notApplied);
    EXPECT_EQ(PendingLayout::editsDescription(1), "1 manual edit");
    EXPECT_EQ(PendingLayout::editsDescription(2), "2 manual edits");
}

TEST(PendingLayout, ARefusalChangesNothingRevertIsUndoableAndClearForgetsAll) {
    const IconState phone = phoneLayout();
    PendingLayout pending;
    pending.move("com.example.blue", DropTarget{DropTarget::Page{1, 0}}, phone, gridmoor::HomeScreenGeometry::iPhone);
    const IconState edited = *pending.target();

    // The dock's app is fixed: the editor refuses, and neither the target nor the history moves.
    EXPECT_THROW(pending.move("com.example.phone", DropTarget{DropTarget::Page{2, std::nullopt}}, phone, gridmoor::HomeScreenGeometry::iPhone), gridmoor::EditError);
    EXPECT_EQ(*pending.target(), edited);
    EXPECT_EQ(pending.editCount(), 1);
    EXPECT_FALSE(pending.renameFolder({1, 1}, "Tools", phone));  // the same name: no edit
    EXPECT_TRUE(pending.undo());
    EXPECT_FALSE(pending.target().has_value());
    EXPECT_FALSE(pending.hasUndo());
    EXPECT_TRUE(pending.redo());
    EXPECT_EQ(*pending.target(), edited);

    // Revert drops the target and can be taken back; clear drops the history with it.
    EXPECT_TRUE(pending.revert());
    EXPECT_FALSE(pending.target().has_value());
    EXPECT_FALSE(pending.revert());
    EXPECT_TRUE(pending.undo());
    EXPECT_EQ(*pending.target(), edited);
    pending.clear();
    EXPECT_FALSE(pending.target().has_value());
    EXPECT_FALSE(pending.hasUndo());
    EXPECT_FALSE(pending.hasRedo());
}
