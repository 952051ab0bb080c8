// Preview snapshots: one file per page, the first folder on the pages, the summary line.

#include <gtest/gtest.h>

#include <QImage>

#include "Diagnostics/PreviewSnapshotter.hpp"
#include "PropertyList/JsonBridge.hpp"
#include "support/ManualScheduler.hpp"
#include "support/QtApp.hpp"
#include "support/ScratchDir.hpp"

namespace fs = std::filesystem;

namespace {

gridmoor::IconState layoutOf(const std::string& json) {
    return gridmoor::IconState::fromPlistObject(gridmoor::plist::fromJson(gridmoor::plist::parseJson(json)));
}

std::set<std::string> filesIn(const fs::path& directory) {
    std::set<std::string> names;
    if (fs::exists(directory)) {
        for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace

TEST(PreviewSnapshotter, WritesAFilePerPageAndOneForTheFirstFolderOnThePages) {
    arranzo::test::qtApp();
    struct Case {
        const char* name;
        const char* layout;
        std::set<std::string> files;
        const char* summary;
    };
    const Case cases[] = {
        {"three pages, no folder", R"([[{"bundleIdentifier": "a"}], [{"bundleIdentifier": "b"}], [{"bundleIdentifier": "c"}, {"bundleIdentifier": "d"}], [{"bundleIdentifier": "e"}]])",
         {"page-1.png", "page-2.png", "page-3.png"}, "snapshot: dock 1, pages [1, 2, 1], apps 5, icons 0\n"},
        {"a folder only in the dock", R"([[{"listType": "folder", "displayName": "F", "iconLists": [[{"bundleIdentifier": "a"}]]}], [{"bundleIdentifier": "b"}]])",
         {"page-1.png"}, "snapshot: dock 1, pages [1], apps 2, icons 0\n"},
        {"a folder on the second page", R"([[], [{"bundleIdentifier": "a"}], [{"listType": "folder", "displayName": "F", "iconLists": [[{"bundleIdentifier": "b"}]]}]])",
         {"page-1.png", "page-2.png", "folder.png"}, "snapshot: dock 0, pages [1, 1], apps 2, icons 0\n"},
        {"no pages", R"([[{"bundleIdentifier": "a"}]])", {}, "snapshot: dock 1, pages [], apps 1, icons 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gridmoor::test::ScratchDir scratch("snapshots");
        arranzo::test::ManualScheduler scheduler;
        arranzo::IconLibrary icons(std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler);
        const fs::path out = scratch / "out" / "deeper";
        testing::internal::CaptureStderr();
        arranzo::PreviewSnapshotter::write({"Phone", "18.0", layoutOf(c.layout)}, icons, gridmoor::IconCache::oneByOne([](const std::string&) { return gridmoor::Bytes{}; }),
                                           out);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.summary);
        EXPECT_EQ(filesIn(out), c.files);
        for (const std::string& file : c.files) {
            const QImage image(QString::fromStdString((out / file).string()));
            EXPECT_EQ(image.size(), file == "folder.png" ? QSize(393, 852) : QSize(497, 876)) << file;
        }
    }
}

TEST(PreviewSnapshotter, RaisesWhenTheFolderCannotBeMade) {
    arranzo::test::qtApp();
    gridmoor::test::ScratchDir scratch("snapshots");
    arranzo::test::ManualScheduler scheduler;
    arranzo::IconLibrary icons(std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler);
    scratch.file("taken", "a file");
    EXPECT_ANY_THROW(arranzo::PreviewSnapshotter::write({"Phone", "18.0", layoutOf(R"([[], [{"bundleIdentifier": "a"}]])")}, icons,
                                                        gridmoor::IconCache::oneByOne([](const std::string&) { return gridmoor::Bytes{}; }), scratch / "taken" / "out"));
}
