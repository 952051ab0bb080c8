// Selecting apps as desktops do, without a view: clicks, Ctrl, Shift, the arrows, a changed layout.

#include <gtest/gtest.h>

#include <functional>

#include "Views/Preview/AppSelection.hpp"

using arranzo::AppSelection;
using Ids = std::vector<std::string>;

TEST(AppSelection, SelectsAsDesktopsDo) {
    // Passed in on each call that needs neighbours, and captured by reference by the steps below,
    // so it has to outlive the cases.
    const Ids order = {"a", "b", "c", "d", "e"};
    struct Case {
        const char* name;
        std::function<void(AppSelection&)> steps;
        Ids selected;  // in the layout's order
        // The app last acted on, selected or not: in the Ctrl case b is toggled off last and still
        // holds the focus.
        std::optional<std::string> focus;
    };
    // A second Shift run replaces the first: from anchor c, e gives c to e, then a gives a to c,
    // without d and e. Arrows are clamped: from d, one step reaches e and four more stay there.
    const std::vector<Case> cases = {
        {"a click selects one", [](AppSelection& s) { s.only("b"); s.only("d"); }, {"d"}, "d"},
        {"Ctrl adds and takes away", [](AppSelection& s) { s.only("b"); s.toggle("d"); s.toggle("e"); s.toggle("b"); }, {"d", "e"}, "b"},
        {"Shift selects the run from the anchor, either way",
         [&](AppSelection& s) { s.only("c"); s.extendTo("e", order); s.extendTo("a", order); }, {"a", "b", "c"}, "a"},
        {"Shift with no anchor selects the one", [&](AppSelection& s) { s.extendTo("d", order); }, {"d"}, "d"},
        {"Shift to an app not in the order changes nothing", [&](AppSelection& s) { s.only("b"); s.extendTo("zz", order); }, {"b"}, "b"},
        {"the first arrow lands on the first app", [&](AppSelection& s) { s.step(1, false, order); }, {"a"}, "a"},
        {"arrows move the one selected, kept within the apps",
         [&](AppSelection& s) { s.only("d"); s.step(1, false, order); s.step(4, false, order); }, {"e"}, "e"},
        {"Shift+arrows extend from where the keyboard was",
         [&](AppSelection& s) { s.only("c"); s.step(-1, true, order); s.step(-1, true, order); }, {"a", "b", "c"}, "a"},
        {"a run then a Ctrl click keeps the run", [&](AppSelection& s) { s.only("a"); s.extendTo("b", order); s.toggle("e"); },
         {"a", "b", "e"}, "e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, since the cases with no anchor and the first arrow depend on
        // nothing having been clicked before.
        AppSelection selection;
        c.steps(selection);
        EXPECT_EQ(selection.inOrder(order), c.selected);
        EXPECT_EQ(selection.focus(), c.focus);
    }
    // With no apps to land on, a step has no result.
    AppSelection none;
    EXPECT_EQ(none.step(1, false, {}), std::nullopt);
}

TEST(AppSelection, ForgetsAppsTheLayoutNoLongerHolds) {
    AppSelection selection;
    selection.only("a");
    selection.extendTo("c", {"a", "b", "c"});  // anchor a, focus c
    // Drops both the anchor a and the focus c; x is allowed but was not selected, so it is not
    // added.
    selection.keepOnly({"b", "x"});
    EXPECT_EQ(selection.ids(), (Ids{"b"}));
    EXPECT_EQ(selection.focus(), std::nullopt);
    EXPECT_EQ(selection.anchor(), std::nullopt);
    // With the anchor gone, Shift starts a run afresh where it lands.
    selection.extendTo("x", {"b", "x"});
    // Had b taken over as anchor, the run would be b and x.
    EXPECT_EQ(selection.ids(), (Ids{"x"}));
}
