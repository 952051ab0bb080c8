// What the result card says a write did, case by case.

#include <gtest/gtest.h>

#include "Views/Cards/ApplyResultView.hpp"
#include "Views/Shared/Formatting.hpp"
#include "Views/WindowFixture.hpp"
#include "support/LayoutBuilders.hpp"

using arranzo::ApplyOutcome;
using arranzo::test::backupAt;

// Runs a table of finished outcomes through the result card and compares the text with what a user
// should read. Small lambdas build the reports, so each row spells out just what sets it apart.
// The loop at the end checks the title through the static call and the full list of lines through
// a built view. Nothing is written to a phone: the outcomes are made by hand.
TEST(ApplyResultView, ResultViewsSayWhatTheWriteDid) {
    // Comes before the first view is built, because Qt aborts when a widget is constructed with no
    // application object.
    arranzo::test::qtApp();
    const gridmoor::IconState layout = gridmoor::IconState(std::vector<gridmoor::IconList>{{}, {}});
    using Ids = std::vector<std::string>;
    // All four parameters have the same type, so swapped arguments still compile. The order is
    // added, missing, moved, reordered.
    const auto diffOf = [](Ids added, Ids missing, Ids moved, Ids reordered) {
        gridmoor::LayoutDiff d;
        d.added = std::move(added);
        d.missing = std::move(missing);
        d.moved = std::move(moved);
        d.reordered = std::move(reordered);
        return d;
    };
    // Both layout slots get the same state, so any difference the card shows comes from the diff
    // passed in. Without a backup the optional stays empty, which the card words as "No backup was
    // made."
    const auto report = [&](bool withBackup, gridmoor::LayoutDiff diff) {
        gridmoor::ApplyReport r{std::nullopt, layout, layout, std::move(diff), {}, {}, {}};
        if (withBackup) r.backup = backupAt(QDateTime(QDate(2024, 3, 9), QTime(14, 5, 27)));
        return r;
    };
    // A day earlier than the backup inside the reports, so the restored line and the backup line
    // cannot be mistaken for each other.
    const gridmoor::Backup from = backupAt(QDateTime(QDate(2024, 3, 8), QTime(9, 1)));
    // Written with the archive alone on the last page, or beside other folders on the first.
    using gridmoor::test::app;
    using gridmoor::test::folder;
    // The first list is the dock, so the folder sits alone on the second and last page. This is
    // the layout that brings up the hint about hiding the page.
    const gridmoor::IconState archiveLast = gridmoor::test::state({{}, {app("w.one")}, {folder("Archive", {{app("x.one")}})}});
    const gridmoor::IconState archiveAmongFolders =
        gridmoor::test::state({{}, {folder("Work", {{app("w.one")}}), folder("Archive", {{app("x.one")}})}});
    // Additions alone keep the plain "Applied" title, unlike missing, moved or reordered apps,
    // which turn it into "the result is different".
    const auto added = [&](const gridmoor::IconState& written) {
        return gridmoor::ApplyReport{std::nullopt, written, written, diffOf({"a.one", "a.two"}, {}, {}, {}), {}, {}, {}, 1};
    };
    // An empty dock and one page holding a single widget. Paired below with the empty layout and
    // an empty diff, it shows that a lost widget alone is enough to change the title.
    const gridmoor::IconState withWidget = gridmoor::IconState::fromPlistObject(gridmoor::plist::Array{
        gridmoor::plist::Array{}, gridmoor::plist::Array{gridmoor::plist::Dictionary{{"iconType", "custom"}, {"elementType", "widget"}}}});
    // The expected lines start with the title again. The refused row leaves them empty because the
    // loop builds them from the violations.
    struct Case {
        const char* name;
        ApplyOutcome outcome;
        QString title;
        QStringList lines;
    };
    // Formatted with the app's own helper, so this test does not pin the date format. The
    // dereference is valid because report(true, ...) always sets a backup.
    const QString backupLine = "Backup: " + arranzo::Formatting::savedAt(*report(true, gridmoor::LayoutDiff()).backup, false, false);
    const QString restoredLine = "Restored backup: " + arranzo::Formatting::savedAt(from, false, false);
    const Case cases[] = {
        {"applied, verified", {ApplyOutcome::Applied{report(true, gridmoor::LayoutDiff())}}, "Applied",
         {"Applied", backupLine, "Everything made it to your iPhone."}},
        {"applied, verified, with additions", {ApplyOutcome::Applied{added(archiveLast)}}, "Applied",
         {"Applied", "No backup was made.", "iOS put 2 apps from the App Library back on the Home Screen.",
          "To hide them, touch and hold the Home Screen on your iPhone, tap the page dots, and uncheck the last page, “Archive”.",
          "a.one, a.two"}},
        {"with additions, the archive among other folders: no page to hide", {ApplyOutcome::Applied{added(archiveAmongFolders)}}, "Applied",
         {"Applied", "No backup was made.", "iOS put 2 apps from the App Library back on the Home Screen.", "a.one, a.two"}},
        {"applied, not verified", {ApplyOutcome::Applied{report(true, diffOf({}, {"m.one"}, {}, {"r.one", "r.two"}))}},
         "Applied, but the result is different",
         {"Applied, but the result is different", backupLine, "Missing: m.one", "Out of order: r.one, r.two",
          "Use Restore from Backup to go back to the layout from right before."}},
        {"restored, verified", {ApplyOutcome::Restored{report(false, gridmoor::LayoutDiff()), from}}, "Restored",
         {"Restored", "No backup was made.", "Everything made it to your iPhone.", restoredLine}},
        {"restored, apps deleted since left out",
         {ApplyOutcome::Restored{[&] {
              auto r = report(false, gridmoor::LayoutDiff());
              // Two ids give the count "2 apps" and a second line naming them, ahead of the
              // restored backup line.
              r.removedSinceBackup = {"gone.one", "gone.two"};
              return r;
          }(),
                                 from}},
         "Restored",
         {"Restored", "No backup was made.", "Everything made it to your iPhone.",
          "2 apps of the backup are no longer on your iPhone and were left out:", "gone.one, gone.two", restoredLine}},
        {"applied to a phone that changed since it was read",
         {ApplyOutcome::Applied{[&] {
             auto r = report(true, gridmoor::LayoutDiff());
             // Two installed and one deleted share a single line, with counts instead of names,
             // and the title stays "Applied".
             r.installedSince = {"new.one", "new.two"};
             r.deletedSince = {"gone.one"};
             return r;
         }()}},
         "Applied",
         {"Applied", backupLine, "Everything made it to your iPhone.", "2 apps installed since were put in Archive · 1 deleted app left out"}},
        {"restored, not verified", {ApplyOutcome::Restored{report(false, diffOf({}, {}, {"v.one"}, {})), from}},
         "Restored, but the result is different",
         {"Restored, but the result is different", "No backup was made.", "Moved elsewhere: v.one",
          "Use Restore from Backup to go back to the layout from right before.", restoredLine}},
        {"applied, a widget lost",
         {ApplyOutcome::Applied{gridmoor::ApplyReport{std::nullopt, withWidget, layout, gridmoor::LayoutDiff(), {}, {}, {}, 1}}},
         "Applied, but the result is different",
         {"Applied, but the result is different", "No backup was made.", "Widgets missing: 1",
          "Use Restore from Backup to go back to the layout from right before."}},
        {"refused", {ApplyOutcome::Refused{{gridmoor::PreflightViolation::DockOverflow{5}, gridmoor::PreflightViolation::TooManyPages{16},
                                             gridmoor::PreflightViolation::PageOverflow{3, 25, 25}}}},
         "Nothing was written: the safety check failed", {}},
        {"failed", {ApplyOutcome::Failed{"Your iPhone is locked."}}, "Something went wrong", {"Something went wrong", "Your iPhone is locked."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name must match the folder in the archive layouts above, since the hint quotes it.
        arranzo::ApplyResultView view(c.outcome, "Archive");
        EXPECT_EQ(arranzo::ApplyResultView::title(c.outcome), c.title);
        if (const auto* refused = std::get_if<ApplyOutcome::Refused>(&c.outcome.value)) {
            QStringList expected{c.title};
            // Takes the wording from the violations themselves, so a reworded message does not
            // break this test, but a dropped or reordered one does.
            for (const auto& v : refused->violations) expected << QString::fromStdString(v.message());
            EXPECT_EQ(view.lines(), expected);
            // The title plus the three violations of the refused row. Adding a violation there
            // means raising this number.
            EXPECT_EQ(view.lines().size(), 4);
        } else {
            // Compares whole lists, so an extra line or a changed order fails as well as a wrong
            // word.
            EXPECT_EQ(view.lines(), c.lines);
        }
    }
}
