#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "Files/Files.hpp"
#include "support/ScratchDir.hpp"

namespace fs = std::filesystem;
using gridmoor::Bytes;

namespace {

class FilesTest : public ::testing::Test {
protected:
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {})); }
    gridmoor::test::ScratchDir scratch_{"files"};
    const fs::path& dir_ = scratch_.path();
};

}  // namespace

TEST_F(FilesTest, ReplacingAFileLeavesOnlyTheNewBytes) {
    const std::string path = (dir_ / "layout.plist").string();
    gridmoor::writeFileAtomically(path, Bytes{'o', 'l', 'd', '!'});
    gridmoor::writeFileAtomically(path, Bytes{'n', 'e', 'w'});
    EXPECT_EQ(gridmoor::readFile(path), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(entries(), 1u);  // no temporary file left beside it

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);  // not the private mode of a temporary file
}

TEST_F(FilesTest, FailuresNameTheFileAndLeaveNothingBehind) {
    const std::string inMissingFolder = (dir_ / "no" / "such" / "file").string();
    try {
        gridmoor::writeFileAtomically(inMissingFolder, Bytes{1});
        FAIL() << "wrote";
    } catch (const gridmoor::FileError& e) {
        EXPECT_EQ(e.path(), inMissingFolder);
        EXPECT_STREQ(e.what(), "cannot write: No such file or directory");
    }
    EXPECT_EQ(entries(), 0u);

    EXPECT_THROW(gridmoor::readFile((dir_ / "absent").string()), gridmoor::FileError);
    EXPECT_THROW(gridmoor::readFile(dir_.string()), gridmoor::FileError);
    std::ofstream(dir_ / "big") << std::string(2000, 'x');
    try {
        gridmoor::readFile((dir_ / "big").string(), 1000);
        FAIL() << "read";
    } catch (const gridmoor::FileError& e) {
        EXPECT_STREQ(e.what(), "is too large");
    }
    EXPECT_EQ(gridmoor::readFile((dir_ / "big").string(), 2000).size(), 2000u);
}

// Each way of naming a new file, as a file system that refuses the ones before it would make
// the store use: a new name is written whole, a taken one is left alone, nothing stays beside.
TEST_F(FilesTest, NewFilesNeverReplaceWhicheverWayTheyAreNamed) {
    using Method = gridmoor::NewFileMethod;
    const mode_t before = ::umask(027);
    for (Method method : {Method::hardLink, Method::noReplaceRename, Method::exclusiveCreate}) {
        SCOPED_TRACE(static_cast<int>(method));
        const std::string path = (dir_ / "backup.plist").string();
        EXPECT_TRUE(gridmoor::writeNewFileAtomically(path, Bytes{'o', 'n', 'e'}, method));
        EXPECT_FALSE(gridmoor::writeNewFileAtomically(path, Bytes{'t', 'w', 'o'}, method));
        EXPECT_EQ(gridmoor::readFile(path), (Bytes{'o', 'n', 'e'}));
        EXPECT_EQ(entries(), 1u);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0640u);  // the umask applies, and is left as it was
        EXPECT_EQ(::umask(027), 027u);
        fs::remove(path);
    }
    ::umask(before);
}
