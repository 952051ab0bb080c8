// arranzoctl plan and edit: target layouts from plans, and the preview's edits.

#include <iostream>
#include <memory>

#include "AppCatalog/ITunesLookup.hpp"
#include "Classifier/RuleClassifier.hpp"
#include "Command.hpp"
#include "Files/Files.hpp"
#include "Inputs.hpp"
#include "LayoutModel/LayoutFile.hpp"
#include "Planner/AlphabeticalPlan.hpp"
#include "Planner/ColorOrganization.hpp"
#include "Planner/ColorPlan.hpp"
#include "Planner/Composer.hpp"
#include "Planner/LayoutEditor.hpp"
#include "Planner/PurposePlan.hpp"
#include "Planner/UserFolders.hpp"
#include "PropertyList/Codec.hpp"
#include "PropertyList/JsonBridge.hpp"

namespace arranzoctl {

namespace {

using namespace gridmoor;

// The target's format follows the extension of the path. The layout is encoded before
// writeFileAtomically is entered, so one that cannot be encoded leaves an existing file at that
// path as it was. An encoding error is rethrown as FileError to put the file's name in the
// message.
void save(const IconState& state, const std::string& path) {
    try {
        writeFileAtomically(path, encodeLayout(state, layoutFormatForPath(path)));
    } catch (const plist::Error& e) {
        throw FileError(path, e.what());
    }
}

// The target's page counts, folders and preflight against the layout it came from.
int report(const IconState& from, const IconState& target, bool json) {
    // Nothing here stops on a violation: the list is printed and decides the exit status at the
    // end. The planning commands save their target before they call this, so --out is written even
    // for a target that breaks a rule.
    const auto violations = WritePreflight::check(from, target, geometry());
    std::vector<std::size_t> pages;
    for (const auto& page : target.pages()) pages.push_back(page.size());
    struct FolderSize {
        std::string_view name;
        std::size_t pages = 0, items = 0;
    };
    std::vector<FolderSize> folderSizes;
    for (const FolderEntry& f : target.folders()) {
        // The item count starts at 0 and is summed over the folder's own pages: a folder with
        // pages of 9 and 4 items is reported as 13 items on 2 pages.
        FolderSize size{f.name, f.pages.size(), 0};
        for (const IconList& page : f.pages) size.items += page.size();
        folderSizes.push_back(size);
    }
    if (json) {
        Json folders = Json::array();
        for (const FolderSize& f : folderSizes) folders.push_back({{"name", f.name}, {"pages", f.pages}, {"items", f.items}});
        Json list = Json::array();
        for (const auto& v : violations) list.push_back(violationJson(v));
        printJson({{"pages", jsonArray(pages)}, {"folders", folders}, {"violations", list}});
    } else {
        std::cout << "Pages: " << pages.size();
        // Page sizes 24, 20 and 3 come out as "Pages: 3 (24, 20, 3 items)". With no pages the loop
        // prints no opening bracket, so the next line ends with a bare newline instead of the
        // closing one.
        for (std::size_t i = 0; i < pages.size(); ++i) std::cout << (i == 0 ? " (" : ", ") << pages[i];
        std::cout << (pages.empty() ? "\n" : " items)\n");
        for (const FolderSize& f : folderSizes) {
            std::cout << "Folder “" << f.name << "”: " << f.items << " items on " << f.pages << " pages\n";
        }
        if (violations.empty()) std::cout << "Preflight: no violations\n";
        for (const auto& v : violations) std::cout << "Preflight: " << v.message() << '\n';
    }
    return violations.empty() ? exitOK : exitFindings;
}

// Filled by the command line parser. An empty string means that the option was not given, which
// planPurpose relies on to decide whether to save.
struct PurposeOptions {
    std::string layout, genres, out, choices;
    bool json = false;
    bool folders = false;
    bool keepFolders = false;
};

// The user's folders when they are to be kept whole, else none.
std::vector<LayoutUnit::Folder> keptFolders(bool keep, const IconState& layout) {
    return keep ? userFolders(layout, GroupDefinition::defaults()) : std::vector<LayoutUnit::Folder>{};
}

// Classifies the layout's movable apps by genre and remembered choices, turns the groups into
// units, and composes those onto pages. The layout read at the start is used to the end: for the
// apps, the kept folders, the composition and the preflight comparison.
int planPurpose(const PurposeOptions& o) {
    const IconState layout = loadLayout(o.layout);
    const std::string text = readText(o.genres);
    GenreMap genres;
    try {
        // The parser takes bytes, so the text is copied into a Bytes first. Its LookupError does
        // not know the file, hence the change to FileError with the path of the lookup answer.
        genres = parseLookupResponse(Bytes(text.begin(), text.end()));
    } catch (const LookupError& e) {
        throw FileError(o.genres, e.what());
    }
    const auto& groups = GroupDefinition::defaults();
    const RememberedChoices remembered = rememberedChoices(o.choices);
    const std::vector<AppInfo> apps = withGenres(movableApps(layout), genres);
    // The remembered choices go to the classifier and, further down, to withRememberedApps as
    // well, so that loose apps and kept folders are planned from the same choices.
    const Classification classification = RuleClassifier(RuleTables::bundled(), remembered).classify(apps, groups);
    // The ids are taken from the same list that was classified, so withRememberedApps works on the
    // very apps the plan is about.
    std::vector<std::string> ids;
    for (const AppInfo& app : apps) ids.push_back(app.bundleId);
    const std::vector<LayoutUnit::Folder> kept = withRememberedApps(keptFolders(o.keepFolders, layout), remembered, ids, geometry());
    // Both forms take the kept folders. With --folders the geometry is needed too, since the
    // groups themselves become folders.
    const std::vector<LayoutUnit> units =
        o.folders ? folderUnits(classification, groups, otherFolderName(), geometry(), kept) : layoutUnits(classification, groups, kept);
    const IconState target = composeWithinPages(Composer{geometry(), archiveName(groups)}, units, layout,
                                                purposeGathering(classification, groups, otherFolderName()));
    // Without --out the plan is a dry run: the target is composed and reported but not stored.
    if (!o.out.empty()) save(target, o.out);
    return report(layout, target, o.json);
}

struct AlphabeticalOptions {
    std::string layout, out;
    bool json = false;
    bool keepFolders = false;
};

// The order is the built-in one (case and accents folded), the same on every machine; the
// application sorts in the user's language.
int planAlphabetical(const AlphabeticalOptions& o) {
    // The kept folders are found first because SortableApps::of needs to know which apps they
    // hold. What remains is split into the development apps, which go to their own folder, and the
    // apps to sort.
    const IconState layout = loadLayout(o.layout);
    const auto& groups = GroupDefinition::defaults();
    const std::vector<LayoutUnit::Folder> kept = keptFolders(o.keepFolders, layout);
    // Not const, because both of its lists are moved out below.
    SortableApps sortable = SortableApps::of(layout, groups, appsIn(kept));
    const DevFolder dev{GroupDefinition{GroupID::dev}.name(), std::move(sortable.dev)};
    // Must be computed before the composition: the next statement moves sortable.apps away, and a
    // gathering made after that would read a moved-from list.
    const Gathering gathering = alphabeticalGathering(sortable.apps);
    const IconState target = composeWithinPages(Composer{geometry(), archiveName(groups)},
                                                alphabeticalUnits(std::move(sortable.apps), kept, dev, foldedNameOrder), layout, gathering);
    if (!o.out.empty()) save(target, o.out);
    return report(layout, target, o.json);
}

struct ColorOptions {
    std::string layout, icons, out;
    bool json = false;
    bool keepFolders = false;
};

// As the window organises by colour, with the icons from a folder instead of the phone.
int planColor(const ColorOptions& o) {
    // The colours come from image files: ColorOrganization::make asks for an icon by bundle id,
    // and the callback looks it up in the --icons folder. The organisation then supplies both the
    // units to place and the result that colorGathering works from.
    const IconState layout = loadLayout(o.layout);
    const auto& groups = GroupDefinition::defaults();
    const ColorOrganization organization = ColorOrganization::make(
        layout, groups, [&](const std::string& id) { return iconFromFolder(o.icons, id); }, nullptr, keptFolders(o.keepFolders, layout));
    const IconState target =
        composeWithinPages(Composer{geometry(), archiveName(groups)}, organization.layoutUnits(), layout, colorGathering(organization.result));
    if (!o.out.empty()) save(target, o.out);
    return report(layout, target, o.json);
}

// A plan in JSON: [{"apps": [ids]}, {"folder": "name", "apps": [ids]}, "newPage", …].
std::vector<LayoutUnit> readUnits(const std::string& path) {
    // The units are returned in the order of the array, as the composer is to place them. The
    // first entry of the wrong form ends the reading with a FileError, so a plan is taken whole or
    // not at all.
    Json json;
    try {
        json = plist::parseJson(readText(path));
    } catch (const plist::Error& e) {
        throw FileError(path, e.what());
    }
    // The position given in messages counts from 0: a number among the ids of the array's second
    // entry is reported as "unit 1: a bundle id is not a string".
    const auto strings = [&](const Json& list, std::size_t at) {
        if (!list.is_array()) throw FileError(path, "unit " + std::to_string(at) + ": \"apps\" is not an array");
        std::vector<std::string> ids;
        for (const Json& id : list) {
            if (!id.is_string()) throw FileError(path, "unit " + std::to_string(at) + ": a bundle id is not a string");
            ids.push_back(id.get<std::string>());
        }
        return ids;
    };
    if (!json.is_array()) throw FileError(path, "a plan is a JSON array of units");
    std::vector<LayoutUnit> units;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const Json& unit = json[i];
        // Comparing a JSON object or number with a string is simply false, so no type check is
        // needed before this test.
        if (unit == "newPage") {
            units.push_back(LayoutUnit::newPage());
        } else if (unit.is_object() && unit.contains("apps") && unit.contains("folder") && unit["folder"].is_string()) {
            units.push_back(LayoutUnit::folder(unit["folder"].get<std::string>(), strings(unit["apps"], i)));
        } else if (unit.is_object() && unit.contains("apps") && unit.size() == 1) {
            units.push_back(LayoutUnit::apps(strings(unit["apps"], i)));
        } else {
            throw FileError(path, "unit " + std::to_string(i) + " is none of {\"apps\": […]}, {\"folder\": name, \"apps\": […]}, \"newPage\"");
        }
    }
    return units;
}

struct ComposeOptions {
    std::string layout, units, out, archiveName;
};

int planCompose(const ComposeOptions& o) {
    const IconState layout = loadLayout(o.layout);
    const auto units = readUnits(o.units);
    IconState target;
    try {
        // Calls compose directly rather than composeWithinPages, which the other plans use. An
        // explicit plan that the composer rejects is answered with a message and exitFindings, and
        // nothing is saved.
        target = Composer{geometry(), o.archiveName.empty() ? archiveName(GroupDefinition::defaults()) : o.archiveName}.compose(units, layout);
    } catch (const ComposerError& e) {
        std::cerr << "arranzoctl: " << e.description() << '\n';
        return exitFindings;
    }
    save(target, o.out);
    report(layout, target, false);  // the preflight is information here; the plan itself was fine
    return exitOK;
}

// "LIST:SLOT", as in "2:5".
FolderPath folderPath(const std::string& text) {
    // Splits at the first colon and requires both halves to be whole numbers. The range is not
    // checked here: a negative number or a slot past the end is passed on as it stands.
    const std::size_t colon = text.find(':');
    try {
        if (colon == std::string::npos) throw std::invalid_argument(text);
        // stoll stops quietly at the first character that is no digit, so the count it reports is
        // compared with the length. For "2:5" the colon is at 1 and 1 character is used; for
        // "2x:5" the colon is at 2 but 1 is used, which is refused. "2:5:1" fails in the second
        // half, with 1 of 3 used.
        std::size_t used = 0;
        const std::int64_t list = std::stoll(text.substr(0, colon), &used);
        if (used != colon) throw std::invalid_argument(text);
        const std::string rest = text.substr(colon + 1);
        const std::int64_t slot = std::stoll(rest, &used);
        if (used != rest.size()) throw std::invalid_argument(text);
        return {list, slot};
    } catch (const std::logic_error&) {
        throw std::runtime_error("\"" + text + "\" is not a folder place LIST:SLOT, such as 2:5");
    }
}

// Shared by all edit subcommands, which fill just the fields they need. The page and index are
// optional so that "not given" differs from any number; from also holds the page that delete-page
// is to remove.
struct EditOptions {
    std::string layout, bundleId, onto, folder, path, name, out;
    std::vector<std::string> bundleIds;
    std::optional<std::int64_t> page, index;
    std::int64_t from = 0, to = 0;
};

// The name of a folder made by hand: the two apps' shared purpose group by the built-in
// tables (no App Store genres offline), else "Folder".
std::string handMadeFolderName(const IconState& layout, const std::string& first, const std::string& second) {
    // All movable apps are classified, then the groups of the two are looked up. No remembered
    // choices are passed, unlike in planPurpose, so the name depends on the layout and the
    // built-in tables alone.
    const Classification classes = RuleClassifier(RuleTables::bundled()).classify(movableApps(layout), GroupDefinition::defaults());
    return LayoutEditor::folderName(classes.group(first), classes.group(second));
}

// An edit refused is said on standard error with exit 2; anything else raises as usual.
template <typename Edit>
int refusedOrSaved(const EditOptions& o, Edit&& edit) {
    // Declared outside the try so that saving happens after it: a failed write is then not
    // mistaken for a refused edit, and a refused edit never touches the output file.
    IconState result;
    try {
        result = edit();
    } catch (const EditError& e) {
        std::cerr << "arranzoctl: " << e.description() << '\n';
        return exitFindings;
    }
    save(result, o.out);
    return exitOK;
}

int runEdit(const EditOptions& o, bool rename) {
    const IconState layout = loadLayout(o.layout);
    // The lambdas capture by reference because refusedOrSaved calls them before it returns. The
    // place is parsed inside the edit, but a malformed one raises runtime_error rather than
    // EditError and so is reported as an ordinary error.
    if (rename) return refusedOrSaved(o, [&] { return LayoutEditor::renameFolder(folderPath(o.path), o.name, layout); });
    // Without a page the folder text must be set. The move callback has checked that by now, and
    // the parser has refused a command line with both.
    const DropTarget target = o.page ? DropTarget{DropTarget::Page{*o.page, o.index}}
                                     : DropTarget{DropTarget::Folder{folderPath(o.folder), o.index}};
    return refusedOrSaved(o, [&] { return LayoutEditor::moveApps(o.bundleIds, target, layout, geometry()); });
}

}  // namespace

// Parsing and working are kept apart: a subcommand's callback just stores its action in chosen,
// for the caller to run. The parser writes into the option structs after this function has
// returned, so they live in shared pointers that the callbacks hold, and chosen must outlive the
// parse.
void addPlanCommands(CLI::App& app, Action& chosen) {
    CLI::App* plan = app.add_subcommand("plan", "Build target layouts from plans");
    plan->require_subcommand(1);

    const auto p = std::make_shared<PurposeOptions>();
    CLI::App* purpose = plan->add_subcommand(
        "purpose", "Organise by purpose: classify, plan and compose; print the target and its preflight (exit 2 on violations)");
    purpose->add_option("LAYOUT", p->layout, "Layout file")->required();
    purpose->add_option("--genres", p->genres, "App Store lookup answer to take genres from")->required();
    purpose->add_option("--out", p->out, "Write the target here (JSON for .json, XML for .xml, else binary)");
    purpose->add_flag("--json", p->json, "One JSON object on standard output");
    purpose->add_flag("--folders", p->folders, "Each group in one folder named after it, the folders side by side from the first page on");
    purpose->add_flag("--keep-folders", p->keepFolders, "Keep the folders the user made whole, each with the group most of its apps are in");
    purpose->add_option("--choices", p->choices,
                        "Remembered choices to apply first (default: the file Arranzo keeps in its data folder)");
    // The stored action takes its own copy of the pointer, so the options stay alive even if the
    // parser is destroyed before the action runs.
    purpose->callback([&chosen, p] { chosen = [p] { return planPurpose(*p); }; });

    const auto a = std::make_shared<AlphabeticalOptions>();
    CLI::App* alphabetical = plan->add_subcommand(
        "alphabetical", "Sort from A to Z (development apps in their folder, archive apps in the archive); print the target and its preflight");
    alphabetical->add_option("LAYOUT", a->layout, "Layout file")->required();
    alphabetical->add_option("--out", a->out, "Write the target here (JSON for .json, XML for .xml, else binary)");
    alphabetical->add_flag("--json", a->json, "One JSON object on standard output");
    alphabetical->add_flag("--keep-folders", a->keepFolders, "Keep the folders the user made whole, sorted among the apps by their names");
    alphabetical->callback([&chosen, a] { chosen = [a] { return planAlphabetical(*a); }; });

    const auto k = std::make_shared<ColorOptions>();
    CLI::App* color = plan->add_subcommand(
        "color", "Organise by colour as the window does (development apps in their folder, archive apps in the archive); print the target and its preflight");
    color->add_option("LAYOUT", k->layout, "Layout file")->required();
    color->add_option("--icons", k->icons, "Folder of icons named <bundle id>.png")->required();
    color->add_option("--out", k->out, "Write the target here (JSON for .json, XML for .xml, else binary)");
    color->add_flag("--json", k->json, "One JSON object on standard output");
    color->add_flag("--keep-folders", k->keepFolders, "Keep the folders the user made whole, each where its first app's colour sorts");
    color->callback([&chosen, k] { chosen = [k] { return planColor(*k); }; });

    const auto c = std::make_shared<ComposeOptions>();
    CLI::App* compose = plan->add_subcommand("compose", "Compose an explicit plan (exit 2 when the plan names an app it may not)");
    compose->add_option("LAYOUT", c->layout, "Layout file")->required();
    compose->add_option("UNITS", c->units, "Plan: a JSON array of {\"apps\": [ids]}, {\"folder\": name, \"apps\": [ids]}, \"newPage\"")->required();
    compose->add_option("--out", c->out, "Write the target here")->required();
    compose->add_option("--archive-name", c->archiveName, "Name of the folder for apps the plan leaves out (default: Archive)");
    compose->callback([&chosen, c] { chosen = [c] { return planCompose(*c); }; });

    CLI::App* edit = app.add_subcommand("edit", "Edit a layout as the preview does (exit 2 when the edit is refused)");
    edit->require_subcommand(1);
    // One struct serves all edit subcommands. They cannot disturb each other's values, since
    // exactly one of them is accepted per command line.
    const auto e = std::make_shared<EditOptions>();
    CLI::App* move = edit->add_subcommand(
        "move", "Move apps to a page or into a folder, in their order; onto a page that fills, the rest flow onto the pages after it");
    move->add_option("LAYOUT", e->layout, "Layout file")->required();
    // Takes any number of ids, so it has to be declared after LAYOUT: the first positional word is
    // the layout and the words after it are apps.
    move->add_option("BUNDLE_ID", e->bundleIds, "The apps to move")->required();
    auto* page = move->add_option("--page", e->page, "Target page (1 is the first page)");
    auto* folder = move->add_option("--folder", e->folder, "Target folder as LIST:SLOT");
    // Giving both is a usage error reported by the parser, which is why runEdit may look at the
    // page alone.
    page->excludes(folder);
    move->add_option("--index", e->index, "Position on the page or in the folder (default: the end)");
    move->add_option("--out", e->out, "Write the edited layout here")->required();
    move->callback([&chosen, e] {
        // The parser can exclude one option by another, but "one of the two" is checked by hand.
        // Thrown from the callback, while parsing is still going on, it is reported like any
        // missing required option.
        if (!e->page && e->folder.empty()) throw CLI::RequiredError("--page or --folder");
        chosen = [e] { return runEdit(*e, false); };
    });

    CLI::App* rename = edit->add_subcommand("rename", "Rename the folder at LIST:SLOT");
    rename->add_option("LAYOUT", e->layout, "Layout file")->required();
    rename->add_option("PLACE", e->path, "The folder as LIST:SLOT")->required();
    rename->add_option("NAME", e->name, "New name")->required();
    rename->add_option("--out", e->out, "Write the edited layout here")->required();
    rename->callback([&chosen, e] { chosen = [e] { return runEdit(*e, true); }; });

    CLI::App* newPage = edit->add_subcommand("new-page", "Add an empty page at the end (refused when the phone has its most pages)");
    newPage->add_option("LAYOUT", e->layout, "Layout file")->required();
    newPage->add_option("--out", e->out, "Write the edited layout here")->required();
    newPage->callback([&chosen, e] {
        chosen = [e] {
            // Loaded outside refusedOrSaved: an unreadable layout is an error of the command, not
            // a refused edit.
            const IconState layout = loadLayout(e->layout);
            return refusedOrSaved(*e, [&] { return LayoutEditor::addPage(layout, geometry()); });
        };
    });

    CLI::App* movePage = edit->add_subcommand("move-page", "Move page FROM to stand at TO, widgets and all (1 is the first page)");
    movePage->add_option("LAYOUT", e->layout, "Layout file")->required();
    movePage->add_option("FROM", e->from, "The page to move")->required();
    movePage->add_option("TO", e->to, "Where it is to stand")->required();
    movePage->add_option("--out", e->out, "Write the edited layout here")->required();
    movePage->callback([&chosen, e] {
        chosen = [e] {
            const IconState layout = loadLayout(e->layout);
            return refusedOrSaved(*e, [&] { return LayoutEditor::movePage(e->from, e->to, layout); });
        };
    });

    CLI::App* deletePage = edit->add_subcommand("delete-page", "Delete page N, which must be empty (1 is the first page)");
    deletePage->add_option("LAYOUT", e->layout, "Layout file")->required();
    // Stored in from, the field move-page uses for its source page.
    deletePage->add_option("N", e->from, "The page to delete")->required();
    deletePage->add_option("--out", e->out, "Write the edited layout here")->required();
    deletePage->callback([&chosen, e] {
        chosen = [e] {
            const IconState layout = loadLayout(e->layout);
            return refusedOrSaved(*e, [&] { return LayoutEditor::deletePage(e->from, layout); });
        };
    });

    CLI::App* makeFolder = edit->add_subcommand("make-folder", "Drop one app onto another: a new folder of the two");
    makeFolder->add_option("LAYOUT", e->layout, "Layout file")->required();
    makeFolder->add_option("BUNDLE_ID", e->bundleId, "The app dropped")->required();
    makeFolder->add_option("ONTO", e->onto, "The app it is dropped onto, where the folder will stand")->required();
    makeFolder->add_option("--name", e->name, "The folder's name (default: the apps' shared purpose group, else Folder)");
    makeFolder->add_option("--out", e->out, "Write the edited layout here")->required();
    makeFolder->callback([&chosen, e] {
        chosen = [e] {
            const IconState layout = loadLayout(e->layout);
            // The name is settled before the edit, and the classification is run just when it is
            // needed. An empty --name counts as none given.
            const std::string name = e->name.empty() ? handMadeFolderName(layout, e->bundleId, e->onto) : e->name;
            return refusedOrSaved(*e, [&] { return LayoutEditor::makeFolder(e->bundleId, e->onto, name, layout); });
        };
    });
}

}  // namespace arranzoctl
