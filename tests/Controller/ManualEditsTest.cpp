// Edits of a target outside the preview: sending an app to the archive folder.

#include "Controller/ControllerFixture.hpp"

using gridmoor::IconState;

using arranzo::test::Phone;
using arranzo::test::folderApps;

// Archives one app into a pending purpose layout and checks the Archive folder and the overall set
// of apps afterwards. The organise only queues its work, so settle() has to run before the pending
// target can be dereferenced.
TEST(ManualEdits, ArchivingAnAppRebuildsTheArchiveFolderFromThePhonesLayout) {
    Phone phone;
    const IconState current = phone.shown();
    phone.model->organizer().organize();
    phone.scheduler.settle();
    const IconState target = *phone.model->editor().pendingTarget();
    const IconState archived = arranzo::ManualEdits::archiving("com.example.game", target, current, "Archive", gridmoor::HomeScreenGeometry::iPhone);
    EXPECT_EQ(folderApps(archived, "Archive"), (std::vector<std::string>{"com.apple.tips", "com.example.game"}));
    const auto beforeIds = target.allBundleIds(), afterIds = archived.allBundleIds();
    EXPECT_EQ(std::multiset<std::string>(afterIds.begin(), afterIds.end()), std::multiset<std::string>(beforeIds.begin(), beforeIds.end()));  // nothing lost, nothing doubled
    // The app asked for stands in the dock, and an empty layout is passed as the phone's own. The
    // call has to throw rather than return a layout.
    EXPECT_THROW(arranzo::ManualEdits::archiving("com.example.phone", IconState(current), IconState(), "Archive", gridmoor::HomeScreenGeometry::iPhone),
                 gridmoor::ComposerError);
}
