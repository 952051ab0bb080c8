// The colour order of the demo phone against the order made by eye (color-prototype.json).

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "ColorSort/ColorSorter.hpp"
#include "Files/Files.hpp"
#include "LayoutModel/LayoutFile.hpp"
#include "Planner/Composer.hpp"

namespace fs = std::filesystem;
using namespace gridmoor;
using Strings = std::vector<std::string>;

namespace {

// The source folder comes from a macro set by the build, so the fixtures are found whatever the
// working directory is.
const fs::path demo = fs::path(ARRANZO_SOURCE_DIR) / "fixtures";

// Cell m[i][j] holds the result for the first i ids of a and the first j of b; row and column 0
// stand for an empty list and stay 0. For x, y, z against y, x, z the result is 2, as one of the
// swapped ids has to be left out.
std::size_t longestCommonSubsequence(const Strings& a, const Strings& b) {
    std::vector<std::vector<std::size_t>> m(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < b.size(); ++j) m[i + 1][j + 1] = a[i] == b[j] ? m[i][j] + 1 : std::max(m[i][j + 1], m[i + 1][j]);
    }
    return m[a.size()][b.size()];
}

}  // namespace

// Compares in two steps: which group each icon falls into, with few exceptions allowed, and then
// how similar the order within a group is.
TEST(DemoColors, FollowTheOrderMadeByEye) {
    const IconState layout = decodeLayout(readFile((demo / "current_raw.json").string()));
    const ColorSortResult result = ColorSorter::sort(
        Composer::movableBundleIds(layout),
        [](const std::string& id) -> std::optional<Bytes> {
            // Only a file error counts as a missing icon. Any other exception is left to the
            // sorter.
            try {
                return readFile((demo / "icons" / (id + ".png")).string());
            } catch (const FileError&) {
                return std::nullopt;
            }
        },
        nullptr);
    const Bytes text = readFile((demo / "color-prototype.json").string());
    const auto prototype = nlohmann::json::parse(text.begin(), text.end());

    // Pale tints that the eye called coloured, and the algorithm calls white.
    const std::set<std::string> paleByEye = {"com.acme.pulse.dev", "com.miHoYo.GenshinImpact", "com.apple.camera"};
    const std::pair<const char*, const std::vector<ColorSortEntry>*> groups[] = {{"background", &result.background},
                                                                                {"white", &result.white}};
    for (const auto& [key, entries] : groups) {
        Strings ours;
        for (const auto& e : *entries) ours.push_back(e.bundleId);
        const std::set<std::string> mine(ours.begin(), ours.end());
        // Both lists hold the ids that the two sides share, common in our order and theirs in the
        // order made by eye, so the comparison below measures order alone.
        Strings common, theirs;
        for (const std::string& id : ours) {
            if (std::find(prototype[key].begin(), prototype[key].end(), id) != prototype[key].end()) common.push_back(id);
        }
        for (const auto& id : prototype[key]) {
            if (mine.contains(id.get<std::string>())) theirs.push_back(id.get<std::string>());
        }
        for (const std::string& id : ours) {
            // Apart from the pale exceptions, each icon we put into a group has to be in the same
            // group of the prototype.
            if (!paleByEye.contains(id)) {
                EXPECT_TRUE(std::find(common.begin(), common.end(), id) != common.end()) << key << " " << id;
            }
        }
        // At least 70 percent of the shared ids must be in the same relative order, written in
        // whole numbers: 20 shared ids need a common run of 14, as 14 * 10 >= 20 * 7.
        EXPECT_GE(longestCommonSubsequence(common, theirs) * 10, common.size() * 7) << key;
    }
    // Pins the number of movable apps in the demo layout that yield no icon, so a lost or added
    // fixture shows up here.
    EXPECT_EQ(result.missing.size(), 4u);
}
