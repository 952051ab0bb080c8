// The edits from the preview through the controller: the first edit starting a target, undo and
// redo through every change until a read, folders and pages by hand, a refusal's message.

#include "Controller/ControllerFixture.hpp"

using namespace std::chrono_literals;
using gridmoor::DropTarget;
using gridmoor::IconState;

using arranzo::test::Phone;

TEST(EditController, TheFirstEditStartsATargetWithoutOrigin) {
    Phone phone;
    ASSERT_TRUE(phone.model->editor().moveApp("com.example.blue", DropTarget{DropTarget::Page{1, 0}}));
    ASSERT_TRUE(phone.model->editor().pendingTarget().has_value());
    EXPECT_FALSE(phone.model->editor().pendingOrigin().has_value());
    EXPECT_EQ(phone.model->editor().editCount(), 1);
    EXPECT_EQ(phone.model->editor().pendingTarget()->pages()[1].front().bundleId(), "com.example.blue");
    EXPECT_EQ(phone.shown().pages()[1].front().bundleId(), "com.example.bank");  // the phone's layout is untouched

    // Renames: the same name with a space is no edit; a new one is; outside the layout nothing.
    const gridmoor::FolderPath tools{1, 4};
    phone.model->editor().renameFolder(tools, "Tools ");
    phone.model->editor().renameFolder(tools, " \n ");
    phone.model->editor().renameFolder({1, 9}, "Elsewhere");
    phone.model->editor().renameFolder({7, 0}, "Elsewhere");
    phone.model->editor().renameFolder({1, 0}, "Not a folder");
    EXPECT_EQ(phone.model->editor().editCount(), 1);
    phone.model->editor().renameFolder(tools, "  Utilities\n");
    EXPECT_EQ(phone.model->editor().editCount(), 2);
    EXPECT_EQ(phone.model->editor().pendingTarget()->pages()[1][4].displayName(), "Utilities");
}

TEST(EditController, UndoAndRedoWalkBackThroughEveryChangeUntilARead) {
    Phone phone;
    using State = std::tuple<std::optional<IconState>, std::optional<std::string>, std::int64_t, std::optional<arranzo::PendingSummary>>;
    const auto state = [&] {
        return State{phone.model->editor().pendingTarget(), phone.model->editor().pendingOrigin(), phone.model->editor().editCount(), phone.model->editor().pendingSummary()};
    };
    std::vector<State> seen{state()};
    ASSERT_TRUE(phone.model->editor().moveApp("com.example.blue", DropTarget{DropTarget::Page{1, 0}}));
    seen.push_back(state());
    phone.model->editor().renameFolder({1, 4}, "Utilities");
    seen.push_back(state());
    phone.model->organizer().organize();
    phone.scheduler.settle();
    ASSERT_TRUE(phone.model->editor().pendingOrigin().has_value());
    seen.push_back(state());
    ASSERT_TRUE(phone.model->editor().moveApp("com.example.red", DropTarget{DropTarget::Page{1, 0}}));
    seen.push_back(state());
    phone.model->editor().revert();
    seen.push_back(state());
    EXPECT_FALSE(phone.model->editor().canRedo());

    // Back to the start, each earlier target exactly, then forward again to the end.
    for (std::size_t i = seen.size() - 1; i-- > 0;) {
        ASSERT_TRUE(phone.model->editor().canUndo()) << i;
        phone.model->editor().undo();
        EXPECT_TRUE(state() == seen[i]) << "after undoing back to step " << i;
    }
    EXPECT_FALSE(phone.model->editor().canUndo());
    for (std::size_t i = 1; i < seen.size(); ++i) {
        phone.model->editor().redo();
        EXPECT_TRUE(state() == seen[i]) << "after redoing step " << i;
    }

    // A new change drops what could be redone; a read drops the whole history.
    phone.model->editor().undo();
    phone.model->editor().undo();
    ASSERT_TRUE(phone.model->editor().moveApp("com.example.red", DropTarget{DropTarget::Page{1, 1}}));
    EXPECT_FALSE(phone.model->editor().canRedo());
    phone.model->connection().read();
    phone.scheduler.settle();
    EXPECT_FALSE(phone.model->editor().pendingTarget().has_value());
    EXPECT_FALSE(phone.model->editor().canUndo());
    EXPECT_FALSE(phone.model->editor().canRedo());
}

TEST(EditController, FoldersAndPagesByHandAreCountedUndoneAndRefusedWithTheirTexts) {
    // Calendar and Mail are both work apps by the built-in tables; Camera is not.
    Phone phone(R"([[{"bundleIdentifier": "com.example.phone"}],
                    [{"bundleIdentifier": "com.apple.mobilecal", "displayName": "Calendar"},
                     {"bundleIdentifier": "com.apple.camera", "displayName": "Camera"},
                     {"bundleIdentifier": "com.apple.mobilemail", "displayName": "Mail"}]])");
    ASSERT_TRUE(phone.model->editor().makeFolder("com.apple.mobilemail", "com.apple.mobilecal"));
    const auto& page = phone.model->editor().pendingTarget()->lists[1];
    ASSERT_EQ(page.size(), 2u);
    ASSERT_NE(page[0].folder(), nullptr);
    EXPECT_EQ(page[0].folder()->name, "Work");
    EXPECT_EQ(page[0].allBundleIds(), (std::vector<std::string>{"com.apple.mobilecal", "com.apple.mobilemail"}));
    ASSERT_TRUE(phone.model->editor().addPage());
    EXPECT_EQ(phone.model->editor().pendingTarget()->lists.size(), 3u);
    EXPECT_EQ(phone.model->editor().editCount(), 2);
    phone.model->editor().undo();
    phone.model->editor().undo();
    ASSERT_TRUE(phone.model->editor().makeFolder("com.apple.camera", "com.apple.mobilemail"));
    EXPECT_EQ(phone.model->editor().pendingTarget()->lists[1].back().folder()->name, "Folder");

    EXPECT_FALSE(phone.model->editor().makeFolder("com.apple.camera", "com.example.phone"));
    EXPECT_EQ(phone.model->editor().editMessage(), "Folders can’t be made in the Dock.");
    while (phone.model->editor().pendingTarget()->lists.size() < 16) ASSERT_TRUE(phone.model->editor().addPage());
    EXPECT_FALSE(phone.model->editor().addPage());
    EXPECT_EQ(phone.model->editor().editMessage(), "An iPhone can’t have more than 15 pages.");
}

TEST(EditController, ARefusedMoveShowsItsMessageForThreeSeconds) {
    Phone phone;
    const int before = phone.model->editor().editMessageToken();
    EXPECT_FALSE(phone.model->editor().moveApp("com.example.phone", DropTarget{DropTarget::Page{1, 0}}));
    EXPECT_EQ(phone.model->editor().editMessage(), "Apps in the Dock can’t be moved.");
    EXPECT_FALSE(phone.model->editor().pendingTarget().has_value());
    EXPECT_EQ(phone.model->editor().editCount(), 0);

    phone.scheduler.advance(1s);
    EXPECT_FALSE(phone.model->editor().moveApp("com.example.nowhere", DropTarget{DropTarget::Page{1, 0}}));
    const std::optional<std::string> second = phone.model->editor().editMessage();
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(second, "Apps in the Dock can’t be moved.");
    EXPECT_EQ(phone.model->editor().editMessageToken(), before + 2);

    phone.scheduler.advance(2500ms);  // the first message's time is up, but not the second's
    EXPECT_EQ(phone.model->editor().editMessage(), second);
    phone.scheduler.advance(500ms);
    EXPECT_FALSE(phone.model->editor().editMessage().has_value());
}

// Several apps, pages and a folder of a selection: each one edit, taken back whole by one undo.
TEST(EditController, SeveralAppsAndPagesAreOneEditEach) {
    Phone phone;
    const IconState phoneLayout = phone.shown();
    // Page 1: bank, tool β, notes, Tools; page 2: red, blue.
    ASSERT_TRUE(phone.model->editor().moveApps({"com.example.red", "com.example.bank", "com.example.blue"}, DropTarget{DropTarget::Page{1, 3}}));
    EXPECT_EQ(phone.model->editor().editCount(), 1);
    const auto& page = phone.model->editor().pendingTarget()->lists[1];
    std::vector<std::string> order;
    for (const auto& item : page) order.push_back(item.bundleId().value_or("folder"));
    EXPECT_EQ(order, (std::vector<std::string>{"com.example.tool.beta", "com.example.notes", "com.example.red", "com.example.bank",
                                               "com.example.blue", "folder"}));
    EXPECT_EQ(phone.model->editor().pendingTarget()->lists.size(), 2u);  // page 2 emptied and gone
    phone.model->editor().undo();
    EXPECT_FALSE(phone.model->editor().pendingTarget().has_value());
    phone.model->editor().redo();

    ASSERT_TRUE(phone.model->editor().addPage());
    ASSERT_TRUE(phone.model->editor().movePage(2, 1));
    EXPECT_TRUE(phone.model->editor().pendingTarget()->lists[1].empty());
    EXPECT_FALSE(phone.model->editor().movePage(1, 1));  // no change, no edit
    EXPECT_EQ(phone.model->editor().editCount(), 3);
    EXPECT_FALSE(phone.model->editor().deletePage(2));
    EXPECT_EQ(phone.model->editor().editMessage(), "Page 2 isn’t empty: only an empty page can be deleted.");
    ASSERT_TRUE(phone.model->editor().deletePage(1));
    EXPECT_EQ(phone.model->editor().editCount(), 4);

    // A folder of the selection where the first of them stood (bank, fourth, after notes left),
    // named by their shared group: the finance and productivity apps share none, so "Folder".
    ASSERT_TRUE(phone.model->editor().makeFolder({"com.example.bank", "com.example.notes"}));
    const auto* folder = phone.model->editor().pendingTarget()->lists[1][2].folder();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->name, "Folder");
    EXPECT_EQ(phone.model->editor().pending().movedByHand(),
              (std::set<std::string>{"com.example.red", "com.example.bank", "com.example.blue", "com.example.notes"}));
    for (int k = 0; k < 5; ++k) phone.model->editor().undo();
    EXPECT_FALSE(phone.model->editor().pendingTarget().has_value());
    EXPECT_EQ(phone.shown(), phoneLayout);
}
