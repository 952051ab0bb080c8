#include "Planner/UserFolders.hpp"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "LayoutModel/Walk.hpp"
#include "Localization/Text.hpp"
#include "Planner/ColorPlan.hpp"
#include "Planner/Composer.hpp"
#include "Planner/PageBudget.hpp"
#include "Planner/PurposePlan.hpp"

namespace gridmoor {

namespace {

// "Media & Social" for "Media & Social 2": a second folder of a name Arranzo gave.
std::string_view withoutNumber(std::string_view name) {
    const std::size_t space = name.rfind(' ');
    if (space == std::string_view::npos || space + 1 == name.size()) return name;
    const std::string_view digits = name.substr(space + 1);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return name;
    return name.substr(0, space);
}

// The initial of a gathered A–Z folder: one letter, "#" for digits. Symbols and emoji, which
// people do name folders with, are no initial.
bool isInitial(std::string_view text) {
    if (text.empty()) return false;
    const auto byte = static_cast<unsigned char>(text.front());
    const std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || text.size() != length) return false;
    if (length == 1) return (byte >= 'A' && byte <= 'Z') || byte == '#';
    char32_t point = length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : byte & 0x07;
    for (std::size_t k = 1; k < length; ++k) point = point << 6 | (static_cast<unsigned char>(text[k]) & 0x3F);
    // Latin to Armenian and the other alphabets before the symbol blocks; kana, CJK and Hangul.
    return (point >= 0xC0 && point < 0x2000) || (point >= 0x3040 && point < 0xD800);
}

bool isInitialRange(std::string_view name) {
    if (isInitial(name)) return true;
    constexpr std::string_view dash = "–";
    const std::size_t at = name.find(dash);
    return at != std::string_view::npos && isInitial(name.substr(0, at)) && isInitial(name.substr(at + dash.size()));
}

// The apps of the page or folder around each app: loose apps share their page, a folder's
// apps share the folder.
struct Place {
    const std::string* folderName = nullptr;  // none for a page
    std::vector<std::string> apps;
};

void collectPlaces(const IconState& layout, std::vector<Place>& places, std::unordered_map<std::string, std::size_t>& placeOf) {
    for (const IconList& page : layout.pages()) {
        const std::size_t pagePlace = places.size();
        places.emplace_back();
        for (const IconItem& item : page) {
            if (const auto* app = item.app()) {
                placeOf.try_emplace(app->bundleId, pagePlace);
                places[pagePlace].apps.push_back(app->bundleId);
            } else if (const auto* folder = item.folder()) {
                const std::size_t folderPlace = places.size();
                places.push_back(Place{&folder->name, {}});
                for (const IconList& folderPage : folder->pages) {
                    forEachBundleId(folderPage, [&](const std::string& id) {
                        placeOf.try_emplace(id, folderPlace);
                        places[folderPlace].apps.push_back(id);
                    });
                }
            }
        }
    }
}

}  // namespace

ArranzoFolderNames::ArranzoFolderNames(const std::vector<GroupDefinition>& groups) {
    const auto inEvery = [this](std::string_view english) {
        for (std::string& name : inEveryLanguage(english)) names_.insert(std::move(name));
    };
    inEvery(otherFolderText);
    for (const char* family : colorFolderTexts()) inEvery(family);
    for (const GroupDefinition& group : GroupDefinition::defaults()) inEvery(GroupDefinition::englishName(group.id));
    for (const GroupDefinition& group : groups) {
        if (const char* english = GroupDefinition::englishName(group.id)) {
            inEvery(english);
        } else {
            names_.insert(group.name());
        }
    }
    names_.insert(archiveName(groups));
}

bool ArranzoFolderNames::contains(const std::string& name) const {
    const std::string_view base = withoutNumber(name);
    return names_.contains(std::string(base)) || isInitialRange(base);
}

bool isArranzoFolderName(const std::string& name, const std::vector<GroupDefinition>& groups) {
    return ArranzoFolderNames(groups).contains(name);
}

std::vector<LayoutUnit::Folder> userFolders(const IconState& layout, const std::vector<GroupDefinition>& groups) {
    const std::unordered_set<std::string> fixed = Composer::fixedBundleIds(layout);
    const ArranzoFolderNames arranzos(groups);
    std::vector<LayoutUnit::Folder> out;
    for (std::size_t list = 1; list < layout.lists.size(); ++list) {
        for (std::size_t slot = 0; slot < layout.lists[list].size(); ++slot) {
            const auto* folder = layout.lists[list][slot].folder();
            if (!folder || arranzos.contains(folder->name)) continue;
            const bool nested = std::any_of(folder->pages.begin(), folder->pages.end(), [](const IconList& page) {
                return std::any_of(page.begin(), page.end(), [](const IconItem& item) { return item.folder() != nullptr; });
            });
            if (nested) continue;  // the phone never makes one; the composer takes it apart
            LayoutUnit::Folder kept{folder->name, {}, LayoutUnit::Place{list, slot}};
            for (const IconList& folderPage : folder->pages) {
                for (const IconItem& inner : folderPage) {
                    // An app met twice has two icons and is fixed: it stays where it is.
                    if (const auto* app = inner.app(); app && !fixed.contains(app->bundleId)) kept.apps.push_back(app->bundleId);
                }
            }
            if (!kept.apps.empty()) out.push_back(std::move(kept));
        }
    }
    return out;
}

std::set<std::string> appsIn(const std::vector<LayoutUnit::Folder>& folders) {
    std::set<std::string> ids;
    for (const LayoutUnit::Folder& folder : folders) ids.insert(folder.apps.begin(), folder.apps.end());
    return ids;
}

std::vector<LayoutUnit::Folder> withRememberedApps(std::vector<LayoutUnit::Folder> folders, const RememberedChoices& remembered,
                                                   const std::vector<std::string>& movable, const HomeScreenGeometry& geometry,
                                                   std::set<std::string>* added) {
    const auto maxFolderApps = static_cast<std::size_t>(geometry.maxFolderApps());
    std::set<std::string> placed = appsIn(folders);
    for (const std::string& id : movable) {
        const auto choice = remembered.find(id);
        if (choice == remembered.end() || choice->second.folder.empty() || placed.contains(id)) continue;
        const auto folder = std::find_if(folders.begin(), folders.end(),
                                         [&](const LayoutUnit::Folder& f) { return f.name == choice->second.folder; });
        if (folder == folders.end() || folder->apps.size() >= maxFolderApps) continue;  // its group takes it
        folder->apps.push_back(id);
        placed.insert(id);
        if (added) added->insert(id);
    }
    return folders;
}

std::optional<GroupID> majorityGroup(const LayoutUnit::Folder& folder, const Classification& classification) {
    std::vector<std::pair<std::optional<GroupID>, std::size_t>> counts;  // in the order first met
    for (const std::string& id : folder.apps) {
        const std::optional<GroupID> group = classification.group(id);
        const auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == group; });
        if (found == counts.end()) {
            counts.emplace_back(group, 1);
        } else {
            ++found->second;
        }
    }
    if (counts.empty()) return std::nullopt;
    // The first met wins a tie, and the first met is the first app's.
    auto best = counts.begin();
    for (auto c = counts.begin(); c != counts.end(); ++c) {
        if (c->second > best->second) best = c;
    }
    return best->first;
}

std::vector<LayoutUnit> withFoldersAtTheirFirstApps(const std::vector<LayoutUnit>& units,
                                                    const std::vector<LayoutUnit::Folder>& folders) {
    std::unordered_map<std::string, const LayoutUnit::Folder*> byFirst;
    for (const LayoutUnit::Folder& folder : folders) {
        if (!folder.apps.empty()) byFirst.emplace(folder.apps.front(), &folder);
    }
    std::vector<LayoutUnit> out;
    for (const LayoutUnit& unit : units) {
        const auto* apps = std::get_if<LayoutUnit::Apps>(&unit.unit);
        if (!apps) {
            out.push_back(unit);
            continue;
        }
        std::vector<std::string> run;
        for (const std::string& id : apps->bundleIds) {
            const auto folder = byFirst.find(id);
            if (folder == byFirst.end()) {
                run.push_back(id);
                continue;
            }
            if (!run.empty()) out.push_back(LayoutUnit::apps(std::exchange(run, {})));
            out.push_back(LayoutUnit{*folder->second});
        }
        if (!run.empty()) out.push_back(LayoutUnit::apps(std::move(run)));
    }
    return out;
}

RememberedChoices learnedChoices(const IconState& written, const std::set<std::string>& moved, const Classification& classification,
                                 const std::vector<GroupDefinition>& groups) {
    std::vector<Place> places;
    std::unordered_map<std::string, std::size_t> placeOf;
    collectPlaces(written, places, placeOf);
    const ArranzoFolderNames arranzos(groups);
    RememberedChoices learned;
    for (const std::string& id : moved) {
        const auto at = placeOf.find(id);
        if (at == placeOf.end()) continue;
        const Place& place = places[at->second];
        if (place.folderName && !arranzos.contains(*place.folderName)) {
            learned[id] = RememberedChoice{std::nullopt, *place.folderName};
            continue;
        }
        std::map<std::string, std::size_t> counts;  // by group; "" for the unclassified
        std::size_t others = 0;
        for (const std::string& other : place.apps) {
            if (moved.contains(other)) continue;
            ++others;
            const std::optional<GroupID> group = classification.group(other);
            ++counts[group ? group->rawValue() : std::string()];
        }
        for (const auto& [group, count] : counts) {
            if (!group.empty() && count * 2 > others) learned[id] = RememberedChoice{GroupID(group), {}};
        }
    }
    return learned;
}

void remember(RememberedChoices& stored, const RememberedChoices& learned, const Classification& builtIn) {
    for (const auto& [id, choice] : learned) {
        if (choice.folder.empty() && choice.group && builtIn.group(id) == choice.group) {
            stored.erase(id);  // back where the rules put it: nothing to remember
        } else {
            stored[id] = choice;
        }
    }
}

}  // namespace gridmoor
