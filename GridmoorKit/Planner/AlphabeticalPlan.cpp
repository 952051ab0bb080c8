#include "Planner/AlphabeticalPlan.hpp"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "Classifier/RuleClassifier.hpp"
#include "Classifier/RuleTables.hpp"
#include "Planner/PurposePlan.hpp"
#include "Planner/UserFolders.hpp"
#include "PropertyList/detail/Formats.hpp"

namespace gridmoor {

namespace {

// The code points of UTF-8 text; a byte that starts no valid sequence stands for itself.
std::u32string codePoints(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        char32_t point = length == 1 ? byte : length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : byte & 0x07;
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            point = point << 6 | (next & 0x3F);
        }
        out.push_back(valid ? point : byte);
        i += valid ? length : 1;
    }
    return out;
}

// A Latin letter without its case and accents; ß, æ and œ become two letters.
void appendFolded(char32_t c, std::u32string& out) {
    if (c >= U'A' && c <= U'Z') return out.push_back(c - U'A' + U'a');
    if (c < 0xC0 || c > 0x17F) return out.push_back(c);
    const char32_t* pair = c == 0xDF ? U"ss" : c == 0xC6 || c == 0xE6 ? U"ae" : c == 0x152 || c == 0x153 ? U"oe" : nullptr;
    if (pair) {
        out.append(pair);
        return;
    }
    // Latin-1: À…ÿ by position, 0 where the character is no accented letter (generated from the
    // characters' canonical decompositions).
    static constexpr char latin1[] = "aaaaaa\0ceeeeiiiidnooooo\0ouuuuy\0\0aaaaaa\0ceeeeiiiidnooooo\0ouuuuy\0y";
    if (c <= 0xFF) {
        const char base = latin1[c - 0xC0];
        return out.push_back(base ? static_cast<char32_t>(base) : c);
    }
    // Latin Extended-A: Ā…ſ, upper and lower case in pairs.
    static constexpr char extendedA[] =
        "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii\0\0jjkkkllllllllllnnnnnnnnnoooooo\0\0rrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";
    const char base = c - 0x100 < sizeof extendedA - 1 ? extendedA[c - 0x100] : 0;
    out.push_back(base ? static_cast<char32_t>(base) : c);
}

// One code point as UTF-8.
std::string utf8(char32_t c) {
    std::u16string units;
    if (c >= 0x10000) {
        units = {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)), static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
    } else {
        units = {static_cast<char16_t>(c)};
    }
    return plist::detail::utf8FromUtf16(units);
}

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Text compared point by point, runs of digits by their value.
int naturalOrder(const std::u32string& a, const std::u32string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            while (i < a.size() && a[i] == U'0') ++i;
            while (j < b.size() && b[j] == U'0') ++j;
            std::size_t endA = i, endB = j;
            while (endA < a.size() && isDigit(a[endA])) ++endA;
            while (endB < b.size() && isDigit(b[endB])) ++endB;
            if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
            if (const int c = a.compare(i, endA - i, b, j, endB - j); c != 0) return c < 0 ? -1 : 1;
            i = endA, j = endB;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
        ++i, ++j;
    }
    if (i == a.size() && j == b.size()) return 0;
    return i == a.size() ? -1 : 1;
}

}  // namespace

SortableApps SortableApps::of(const IconState& layout, const std::vector<GroupDefinition>& groups, const std::set<std::string>& kept) {
    std::vector<AppInfo> apps = movableApps(layout);
    std::erase_if(apps, [&kept](const AppInfo& app) { return kept.contains(app.bundleId); });
    const Classification classification = RuleClassifier(RuleTables::bundled()).classify(apps, groups);
    SortableApps sortable;
    sortable.dev = classification.bundleIds(GroupID::dev);
    sortable.archive = classification.bundleIds(GroupID::archive);
    for (const AppInfo& app : apps) {
        const auto setAside = [&](const std::vector<std::string>& ids) { return std::find(ids.begin(), ids.end(), app.bundleId) != ids.end(); };
        if (!setAside(sortable.dev) && !setAside(sortable.archive)) sortable.apps.push_back(app);
    }
    return sortable;
}

std::u32string foldedName(const std::string& name) {
    std::u32string out;
    for (char32_t c : codePoints(name)) appendFolded(c, out);
    return out;
}

int foldedNameOrder(const std::string& first, const std::string& second) {
    if (const int c = naturalOrder(foldedName(first), foldedName(second)); c != 0) return c;
    return first.compare(second) < 0 ? -1 : first == second ? 0 : 1;
}

std::vector<LayoutUnit> alphabeticalUnits(std::vector<AppInfo> apps, const DevFolder& devFolder, const NameOrder& order) {
    std::stable_sort(apps.begin(), apps.end(), [&order](const AppInfo& a, const AppInfo& b) {
        if (const int c = order(a.displayName, b.displayName); c != 0) return c < 0;
        return a.bundleId < b.bundleId;
    });
    std::vector<std::string> ids;
    ids.reserve(apps.size());
    for (const AppInfo& app : apps) ids.push_back(app.bundleId);
    std::vector<LayoutUnit> units;
    if (!ids.empty()) units.push_back(LayoutUnit::apps(std::move(ids)));
    if (!devFolder.apps.empty()) units.push_back(LayoutUnit::folder(devFolder.name, devFolder.apps));
    return units;
}

std::vector<LayoutUnit> alphabeticalUnits(std::vector<AppInfo> apps, const std::vector<LayoutUnit::Folder>& kept, const DevFolder& devFolder,
                                          const NameOrder& order) {
    // Each folder sorts under its own name, its first app standing in for it.
    for (const LayoutUnit::Folder& folder : kept) {
        if (!folder.apps.empty()) apps.push_back(AppInfo{folder.apps.front(), folder.name, std::nullopt});
    }
    return withFoldersAtTheirFirstApps(alphabeticalUnits(std::move(apps), devFolder, order), kept);
}

Gathering alphabeticalGathering(const std::vector<AppInfo>& apps) {
    auto initials = std::make_shared<std::unordered_map<std::string, std::string>>();
    for (const AppInfo& app : apps) {
        const std::u32string folded = foldedName(app.displayName);
        char32_t first = folded.empty() ? U'#' : folded.front();
        if (first >= U'a' && first <= U'z') first = first - U'a' + U'A';
        if (first >= U'0' && first <= U'9') first = U'#';
        initials->emplace(app.bundleId, utf8(first));
    }
    return Gathering{[initials](const std::string& id) {
                         const auto found = initials->find(id);
                         return found == initials->end() ? std::string("#") : found->second;
                     },
                     true};
}

}  // namespace gridmoor
