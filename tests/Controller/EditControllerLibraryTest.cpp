// The App Library on the demo phone: the installed apps on no page, listed by name and read
// again with each layout; one dragged onto a page, into a folder or onto an app as one edit
// that Undo takes back; written, and read back as placed; refused where a drag is refused.

#include "Controller/ControllerFixture.hpp"
#include "LayoutModel/WritePreflight.hpp"

using arranzo::ApplyOutcome;
using gridmoor::DropTarget;
using arranzo::test::Phone;

namespace {

std::string demoFile(const char* name) {
    const gridmoor::Bytes bytes = gridmoor::readFile(std::string(ARRANZO_SOURCE_DIR) + "/fixtures/" + name);
    return std::string(bytes.begin(), bytes.end());
}

// The demo phone with its list of installed apps.
struct Library : Phone {
    Library() : Phone(demoFile("current_raw.json"), {}, false, demoFile("itunes-lookup.json")) {
        const std::string installed = demoFile("installed-apps.json");
        gridmoor::writeFileAtomically((scratch / "phone" / "installed-apps.json").string(), gridmoor::Bytes(installed.begin(), installed.end()));
        model->connection().readInstalledApps();
        scheduler.settle();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& app : model->editor().libraryApps()) out.push_back(app.name);
        return out;
    }
};

const std::vector<std::string> demoLibrary = {"Calm", "Compass", "Magnifier", "Sleepcasts", "Tripadvisor", "Yelp"};

}  // namespace

TEST(EditControllerLibrary, ListsTheAppsOnNoPageAndAddsOneAsAnUndoableEdit) {
    Library phone;
    ASSERT_TRUE(phone.model->connection().installedApps().has_value());
    EXPECT_FALSE(phone.model->connection().readingInstalledApps());
    EXPECT_EQ(phone.names(), demoLibrary);

    // Yelp onto the start of page 3: one edit; it leaves the list, and Undo brings it back.
    ASSERT_TRUE(phone.model->editor().addFromLibrary("com.yelp.yelpiphone", DropTarget{DropTarget::Page{3, 0}}));
    ASSERT_TRUE(phone.model->editor().pendingTarget().has_value());
    EXPECT_EQ(phone.model->editor().pendingTarget()->lists[3][0].bundleId(), "com.yelp.yelpiphone");
    EXPECT_EQ(phone.model->editor().editCount(), 1);
    EXPECT_EQ(phone.names(), (std::vector<std::string>{"Calm", "Compass", "Magnifier", "Sleepcasts", "Tripadvisor"}));
    phone.model->editor().undo();
    EXPECT_FALSE(phone.model->editor().pendingTarget().has_value());
    EXPECT_EQ(phone.names(), demoLibrary);
    phone.model->editor().redo();

    // Calm onto Headspace: a folder of the two, named by their shared group.
    ASSERT_TRUE(phone.model->editor().addFromLibraryOnto("com.calm.calmapp", "com.getsomeheadspace.headspace"));
    bool made = false;
    for (const auto& folder : phone.model->editor().pendingTarget()->folders()) {
        if (arranzo::test::folderApps(*phone.model->editor().pendingTarget(), std::string(folder.name)) ==
            std::vector<std::string>{"com.getsomeheadspace.headspace", "com.calm.calmapp"}) {
            made = true;
            EXPECT_EQ(folder.name, "Life & Family");
        }
    }
    EXPECT_TRUE(made);
    EXPECT_EQ(phone.model->editor().editCount(), 2);

    // Refused as a drag is: onto the dock, onto a full page; an app the phone did not list.
    EXPECT_FALSE(phone.model->editor().addFromLibrary("com.apple.compass", DropTarget{DropTarget::Page{0, std::nullopt}}));
    EXPECT_EQ(phone.model->editor().editMessage(), "Apps can’t be dropped on the Dock.");
    EXPECT_FALSE(phone.model->editor().addFromLibrary("com.apple.compass", DropTarget{DropTarget::Page{2, std::nullopt}}));
    EXPECT_FALSE(phone.model->editor().addFromLibrary("com.example.not.installed", DropTarget{DropTarget::Page{3, 0}}));
    EXPECT_EQ(phone.model->editor().editCount(), 2);

    // Written: the check knows both are installed, and the read-back shows them placed.
    phone.model->writer().requestApply();
    phone.model->writer().confirmApply(true);
    phone.scheduler.settle();
    ASSERT_TRUE(phone.model->writer().outcome().has_value());
    const auto* applied = std::get_if<ApplyOutcome::Applied>(&phone.model->writer().outcome()->value);
    ASSERT_NE(applied, nullptr) << phone.failedText();
    EXPECT_TRUE(applied->report.isVerified());
    const auto ids = applied->report.actual.allBundleIds();
    for (const char* id : {"com.yelp.yelpiphone", "com.calm.calmapp"}) EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    phone.model->writer().closeOutcome();
    EXPECT_EQ(phone.names(), (std::vector<std::string>{"Compass", "Magnifier", "Sleepcasts", "Tripadvisor"}));
}

TEST(EditControllerLibrary, AnAppNoLongerInstalledIsRefusedByTheCheck) {
    Library phone;
    ASSERT_TRUE(phone.model->editor().addFromLibrary("com.yelp.yelpiphone", DropTarget{DropTarget::Page{3, 0}}));
    // Deleted on the phone between the read and the write.
    std::string installed = demoFile("installed-apps.json");
    installed.replace(installed.find("com.yelp.yelpiphone"), 19, "com.yelp.elsewhere0");
    gridmoor::writeFileAtomically((phone.scratch / "phone" / "installed-apps.json").string(), gridmoor::Bytes(installed.begin(), installed.end()));
    phone.model->writer().requestApply();
    phone.model->writer().confirmApply(false);
    phone.scheduler.settle();
    ASSERT_TRUE(phone.model->writer().outcome().has_value());
    const auto* refused = std::get_if<ApplyOutcome::Refused>(&phone.model->writer().outcome()->value);
    ASSERT_NE(refused, nullptr);
    ASSERT_EQ(refused->violations.size(), 1u);
    EXPECT_EQ(refused->violations[0].message(), "Apps that aren’t installed on your iPhone: com.yelp.yelpiphone");
}
