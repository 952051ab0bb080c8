// The arranzo program itself, as a user runs it with no display: the demo phone's preview
// written as snapshots, then the program ends.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/ScratchDir.hpp"

namespace fs = std::filesystem;

TEST(ArranzoProgram, WritesTheDemoPhonesSnapshotsWithNoDisplayAndEnds) {
    gridmoor::test::ScratchDir scratch("arranzo-program");
    fs::create_directories(scratch / "tmp");
    fs::create_directories(scratch / "home");
    const fs::path out = scratch / "snapshots";
    // No display, and HOME, the XDG folders and the temporary folder in the scratch folder.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME='" + (scratch / "home").string() +
                                "' XDG_DATA_HOME='" + (scratch / "home" / "data").string() + "' XDG_CACHE_HOME='" +
                                (scratch / "home" / "cache").string() + "' TMPDIR='" + (scratch / "tmp").string() + "' '" +
                                ARRANZO_BINARY + "' --preview-fixture --snapshot-dir='" + out.string() + "' 2>'" +
                                (scratch / "stderr").string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream errors(scratch / "stderr");
    std::stringstream text;
    text << errors.rdbuf();
    EXPECT_NE(text.str().find("snapshot: dock 4, pages ["), std::string::npos) << text.str();
    for (const char* file : {"page-1.png", "page-8.png", "folder.png"}) EXPECT_TRUE(fs::is_regular_file(out / file)) << file;
    EXPECT_FALSE(fs::exists(out / "page-9.png"));
    EXPECT_TRUE(fs::is_empty(scratch / "home"));  // a fixture launch leaves the user's folders alone
}
