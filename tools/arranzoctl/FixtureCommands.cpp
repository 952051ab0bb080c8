// arranzoctl fixture check: is a fixture directory complete and well-formed?

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "Command.hpp"
#include "Inputs.hpp"
#include "Files/Files.hpp"
#include "LayoutModel/IconStateError.hpp"
#include "LayoutModel/LayoutFile.hpp"
#include "LayoutModel/WritePreflight.hpp"
#include "PropertyList/Codec.hpp"
#include "PropertyList/JsonBridge.hpp"

namespace arranzoctl {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// What the check found about one file: fine, absent, or not what it must be.
struct Finding {
    // Path below the fixture directory. For the icons it is "icons/", since one finding stands for
    // the whole folder.
    std::string file;
    std::string status;  // "ok", "missing" or "malformed"
    // A short summary of the content when the status is "ok", otherwise the reason for the status.
    std::string detail;
};

// Runs six checks, each of which leaves exactly one Finding and perhaps some notes. The findings
// decide the result; notes are printed but never fail the check. The checks share apps_ and
// library_: the first two fill these sets and the others compare their own ids with them.
class FixtureCheck {
public:
    explicit FixtureCheck(fs::path directory) : directory_(std::move(directory)) {}

    // The order matters. checkLayout() fills apps_, checkInstalledApps() needs that set to tell
    // which listed apps belong in library_, and the remaining four compare ids with both. A check
    // moved ahead of the layout would have nothing to compare with. Nothing is cleared between
    // calls, so a second run() on the same object would add its findings to the first.
    void run() {
        checkLayout();
        checkInstalledApps();
        checkIcons();
        checkLookup();
        checkManualGroups();
        checkColorPrototype();
    }

    // Looks at findings_ alone, so notes leave the result true. Before run() there are no findings
    // and the answer is true as well.
    bool passed() const {
        for (const Finding& f : findings_) {
            if (f.status != "ok") return false;
        }
        return true;
    }

    void print(bool json) const {
        if (json) {
            Json files = Json::array();
            // Json is nlohmann's ordered type, so the keys come out as written here: file, status,
            // detail.
            for (const Finding& f : findings_) files.push_back({{"file", f.file}, {"status", f.status}, {"detail", f.detail}});
            std::cout << Json{{"ok", passed()}, {"files", files}, {"notes", notes_}}.dump(2) << '\n';
            return;
        }
        for (const Finding& f : findings_) {
            // The three labels are padded to 11 characters, like "note" below, so that the file
            // names line up.
            std::cout << (f.status == "ok" ? "ok         " : f.status == "missing" ? "MISSING    " : "MALFORMED  ") << f.file
                      << ": " << f.detail << '\n';
        }
        for (const std::string& note : notes_) std::cout << "note       " << note << '\n';
    }

private:
    // These helpers return nothing, yet the checks write `return malformed(...)`: it records the
    // finding and leaves the check in one statement, which keeps each check to a single finding.
    void ok(const std::string& file, const std::string& detail) { findings_.push_back({file, "ok", detail}); }
    void missing(const std::string& file, const std::string& detail) { findings_.push_back({file, "missing", detail}); }
    void malformed(const std::string& file, const std::string& detail) { findings_.push_back({file, "malformed", detail}); }
    void note(const std::string& text) { notes_.push_back(text); }

    // The file's JSON, or none after recording why there is none.
    std::optional<Json> readJson(const std::string& file) {
        gridmoor::Bytes bytes;
        // Reading and parsing sit in separate try blocks because their failures get different
        // statuses: a FileError becomes "missing", a parse error "malformed". Callers just return
        // when they get none, as the finding is already recorded.
        try {
            bytes = gridmoor::readFile((directory_ / file).string());
        } catch (const gridmoor::FileError& e) {
            missing(file, e.what());
            return std::nullopt;
        }
        try {
            return gridmoor::plist::parseJson(std::string(bytes.begin(), bytes.end()));
        } catch (const gridmoor::plist::Error& e) {
            malformed(file, e.what());
            return std::nullopt;
        }
    }

    // Notes the ids that the layout does not hold.
    void noteStrangers(const std::string& file, const std::vector<std::string>& ids) {
        std::vector<std::string> strangers;
        for (const std::string& id : ids) {
            // Without a decoded layout apps_ is empty and each id would look foreign, so nothing
            // is collected then. Ids in library_ count as known, because those apps are installed
            // even though no page holds them.
            if (layoutLoaded_ && !apps_.contains(id) && !library_.contains(id)) strangers.push_back(id);
        }
        if (!strangers.empty()) note(file + ": " + std::to_string(strangers.size()) + " ids not in the layout: " + joined(strangers));
    }

    static std::string joined(const std::vector<std::string>& items) {
        std::string out;
        for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
        return out;
    }

    void checkLayout() {
        const std::string file = "current_raw.json";
        const auto json = readJson(file);
        if (!json) return;
        gridmoor::IconState layout;
        try {
            layout = gridmoor::IconState::fromPlistObject(gridmoor::plist::fromJson(*json));
        } catch (const gridmoor::plist::Error& e) {
            return malformed(file, e.what());
        } catch (const gridmoor::IconStateError& e) {
            return malformed(file, "not a Home Screen layout: " + e.description());
        }
        for (std::string& id : layout.allBundleIds()) {
            // insert() has to copy the id before the next line moves it away. Ids a, b, a leave
            // apps_ as {a, b}, twice_ as {a} and three entries in order_, which is reported as "3
            // app icons of 2 apps".
            if (!apps_.insert(id).second) twice_.insert(id);
            order_.push_back(std::move(id));
        }
        // Set before the limits are checked: a layout that decodes but breaks them is reported as
        // malformed, yet its ids still serve the later checks.
        layoutLoaded_ = true;
        // The layout stands in as both original and target, so nothing can be lost or added
        // between the two and the limits are what is left to test. The file was not read through
        // loadLayout(), so geometry() here rests on the command-line options or the iPhone
        // default.
        const auto violations = gridmoor::WritePreflight::check(layout, layout, geometry());
        if (!violations.empty()) {
            std::string detail = "outside the phone's limits:";
            for (const auto& v : violations) detail += " " + v.message() + ";";
            // Drops the semicolon after the last message. There is one to drop, as violations is
            // not empty here.
            detail.pop_back();
            return malformed(file, detail);
        }
        ok(file, std::to_string(layout.dock().size()) + " dock items, " + std::to_string(layout.pages().size()) +
                     " pages, " + std::to_string(order_.size()) + " app icons of " + std::to_string(apps_.size()) +
                     " apps, " + std::to_string(layout.folders().size()) + " folders, " +
                     std::to_string(layout.otherItemCount()) + " other items");
        if (!twice_.empty()) note(file + ": apps with more than one icon: " + joined({twice_.begin(), twice_.end()}));
    }

    // An optional sign, then one or more decimal digits: how the lookup answer writes genre ids.
    static bool isDecimal(const std::string& text) {
        // Skips at most one sign. A lone "+" fails the size test below (1 > 1), and so does an
        // empty text (0 > 0); "-12" is searched from index 1 and passes.
        const std::size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
        return text.size() > start && text.find_first_not_of("0123456789", start) == std::string::npos;
    }

    // The reason an image is refused, or none. Only the start of the file is examined: signature,
    // header chunk, width and height. Checksums and pixel data are not looked at.
    static std::optional<std::string> pngFault(const gridmoor::Bytes& png) {
        static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        // 33 bytes are the 8 of the signature plus a header chunk of 25: length 4, type 4, data
        // 13, checksum 4. The size is tested first because std::equal and the fixed offsets below,
        // which reach byte 23, do no bounds checks.
        if (png.size() < 33 || !std::equal(std::begin(signature), std::end(signature), png.begin())) return "not a PNG image";
        if (std::string(png.begin() + 12, png.begin() + 16) != "IHDR") return "no PNG header chunk";
        const auto word = [&](std::size_t at) {
            // PNG numbers are big-endian: bytes 0, 0, 1, 0 give 256. A byte is widened to 32
            // unsigned bits before it is shifted, because as a plain int it could overflow when
            // moved up by 24.
            return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 | std::uint32_t{png[at + 2]} << 8 | png[at + 3];
        };
        // The header chunk's data starts at byte 16 with the width, followed by the height at byte
        // 20.
        if (word(16) == 0 || word(20) == 0) return "an image of no pixels";
        return std::nullopt;
    }

    void checkIcons() {
        const std::string folder = "icons";
        std::error_code error;
        // The overload with an error_code turns a folder that cannot be examined into a finding
        // instead of an exception.
        if (!fs::is_directory(directory_ / folder, error)) return missing(folder + "/", "no icons folder");
        std::set<std::string> iconIds;
        std::vector<std::string> bad;
        for (const auto& item : fs::directory_iterator(directory_ / folder, error)) {
            if (item.path().extension() != ".png") continue;
            // stem() removes only the last extension, so com.example.app.png stands for the id
            // com.example.app.
            iconIds.insert(item.path().stem().string());
            try {
                // An icon that cannot be read counts as bad rather than missing, since the folder
                // listing has just named it. The second argument is 16 MiB, 16 × 1,048,576 bytes.
                if (const auto fault = pngFault(gridmoor::readFile(item.path().string(), std::size_t{16} << 20))) {
                    bad.push_back(item.path().filename().string() + " (" + *fault + ")");
                }
            } catch (const gridmoor::FileError& e) {
                bad.push_back(item.path().filename().string() + " (" + e.what() + ")");
            }
        }
        // One bad icon ends the check, so the notes about apps without icons and unknown ids
        // appear only when no icon was bad.
        if (!bad.empty()) return malformed(folder + "/", joined(bad));
        ok(folder + "/", std::to_string(iconIds.size()) + " PNG icons");
        std::vector<std::string> without;
        for (const std::string& id : apps_) {
            if (!iconIds.contains(id)) without.push_back(id);
        }
        // library_ receives only ids that apps_ lacks, so the two loops cannot list the same app
        // twice.
        for (const std::string& id : library_) {
            if (!iconIds.contains(id)) without.push_back(id);
        }
        if (!without.empty()) note(folder + "/: " + std::to_string(without.size()) + " apps have no icon: " + joined(without));
        noteStrangers(folder + "/", {iconIds.begin(), iconIds.end()});
    }

    // The installed apps: {"apps": [{"bundleId", "name", "version", "system", "hidden"}]}. Optional:
    // without it, the layout's apps are the installed ones.
    void checkInstalledApps() {
        const std::string file = "installed-apps.json";
        std::error_code error;
        // Asked before readJson(), which would record the absent file as missing and so fail the
        // whole check.
        if (!fs::exists(directory_ / file, error)) return ok(file, "none: the apps of the layout are the installed apps");
        const auto json = readJson(file);
        if (!json) return;
        // The order of these tests matters: the const operator[] of nlohmann's JSON must not be
        // given a key that is absent, so contains() comes first. The later checks follow the same
        // pattern.
        if (!json->is_object() || !json->contains("apps") || !(*json)["apps"].is_array()) return malformed(file, "no \"apps\" array");
        const Json& apps = (*json)["apps"];
        std::set<std::string> listed;
        for (std::size_t i = 0; i < apps.size(); ++i) {
            const Json& app = apps[i];
            if (!app.is_object() || !app.contains("bundleId") || !app["bundleId"].is_string()) {
                return malformed(file, "apps[" + std::to_string(i) + "] has no bundleId");
            }
            const std::string id = app["bundleId"].get<std::string>();
            listed.insert(id);
            // Only a real JSON true hides an app. An absent field or one of another type counts as
            // not hidden, and the type test keeps get<bool>() from throwing.
            const bool hidden = app.contains("hidden") && app["hidden"].is_boolean() && app["hidden"].get<bool>();
            // With a and b in the layout and a, c and a hidden d in the list, library_ becomes
            // {c}: "3 apps, 1 of them on no page", and b is noted below as unlisted. Since d is in
            // neither set, no icon is expected for it and its id is noted as a stranger elsewhere.
            if (layoutLoaded_ && !apps_.contains(id) && !hidden) library_.insert(id);
        }
        ok(file, std::to_string(listed.size()) + " apps, " + std::to_string(library_.size()) + " of them on no page");
        std::vector<std::string> unlisted;
        for (const std::string& id : apps_) {
            if (!listed.contains(id)) unlisted.push_back(id);
        }
        if (!unlisted.empty()) note(file + ": " + std::to_string(unlisted.size()) + " apps of the layout not listed (installed all the same): " + joined(unlisted));
    }

    // The App Store lookup answer: {"results": [{"bundleId", "primaryGenreName", "genreIds": [strings]}]}.
    void checkLookup() {
        const std::string file = "itunes-lookup.json";
        const auto json = readJson(file);
        if (!json) return;
        if (!json->is_object() || !json->contains("results") || !(*json)["results"].is_array()) {
            return malformed(file, "no \"results\" array");
        }
        std::vector<std::string> ids, nonNumeric;
        std::set<std::string> seen, repeated;
        std::size_t index = 0;
        for (const auto& result : (*json)["results"]) {
            // Prepared before the entry is tested so that each message can point at it; entries
            // count from 0.
            const std::string at = "results[" + std::to_string(index++) + "]";
            if (!result.is_object() || !result.contains("bundleId") || !result["bundleId"].is_string() ||
                !result.contains("primaryGenreName") || !result["primaryGenreName"].is_string() ||
                !result.contains("genreIds") || !result["genreIds"].is_array()) {
                return malformed(file, at + " lacks a string bundleId, a string primaryGenreName or a genreIds array");
            }
            const std::string id = result["bundleId"].get<std::string>();
            for (const auto& genre : result["genreIds"]) {
                // A genre id of the wrong JSON type makes the file malformed, while a string that
                // is not a number only earns a note.
                if (!genre.is_string()) return malformed(file, at + " has a genre id that is not a string");
                const std::string text = genre.get<std::string>();
                if (!isDecimal(text)) nonNumeric.push_back(id + " \"" + text + "\"");
            }
            // seen holds each id once and gives the count of apps; insert() reports false from the
            // second answer on, which is how repeated is filled.
            if (!seen.insert(id).second) repeated.insert(id);
            ids.push_back(id);
        }
        ok(file, std::to_string(seen.size()) + " apps answered");
        if (!nonNumeric.empty()) note(file + ": genre ids that are not numbers (dropped when read): " + joined(nonNumeric));
        if (!repeated.empty()) note(file + ": answered more than once (the first answer counts): " + joined({repeated.begin(), repeated.end()}));
        noteStrangers(file, ids);
    }

    void checkManualGroups() {
        const std::string file = "manual-groups.json";
        const auto json = readJson(file);
        if (!json) return;
        if (!json->is_object()) return malformed(file, "not an object of group ids");
        std::vector<std::string> ids;
        std::map<std::string, int> listings;
        for (const auto& [group, members] : json->items()) {
            if (!members.is_array()) return malformed(file, "\"" + group + "\" is not an array of bundle ids");
            for (const auto& id : members) {
                if (!id.is_string()) return malformed(file, "\"" + group + "\" holds something that is not a bundle id");
                ids.push_back(id.get<std::string>());
                // {"work": ["a", "b"], "play": ["a"]} gives a: 2 and b: 1, reported as "2 groups,
                // 2 apps", with a named in the note.
                ++listings[id.get<std::string>()];
            }
        }
        ok(file, std::to_string(json->size()) + " groups, " + std::to_string(listings.size()) + " apps");
        std::vector<std::string> twice;
        for (const auto& [id, n] : listings) {
            if (n > 1) twice.push_back(id);
        }
        if (!twice.empty()) note(file + ": listed in more than one group (the first counts): " + joined(twice));
        noteStrangers(file, ids);
    }

    void checkColorPrototype() {
        const std::string file = "color-prototype.json";
        const auto json = readJson(file);
        if (!json) return;
        std::vector<std::string> ids;
        // Both arrays must pass before the loop ends, which is what lets the summary below index
        // them without asking again.
        for (const char* key : {"background", "white"}) {
            if (!json->is_object() || !json->contains(key) || !(*json)[key].is_array()) {
                return malformed(file, std::string("no \"") + key + "\" array");
            }
            for (const auto& id : (*json)[key]) {
                if (!id.is_string()) return malformed(file, std::string("\"") + key + "\" holds something that is not a bundle id");
                ids.push_back(id.get<std::string>());
            }
        }
        ok(file, std::to_string((*json)["background"].size()) + " background and " +
                     std::to_string((*json)["white"].size()) + " white icons in order");
        noteStrangers(file, ids);
    }

    fs::path directory_;
    std::vector<Finding> findings_;
    std::vector<std::string> notes_;
    // Tells an unusable layout from one without apps; both leave apps_ empty.
    bool layoutLoaded_ = false;
    // apps_ holds each app of the layout once, twice_ those of them with more than one icon.
    std::set<std::string> apps_, twice_;
    std::set<std::string> library_;  // installed, on no page
    // One entry for each app icon in the order of allBundleIds(), repeats included, so its size
    // counts icons where apps_ counts apps.
    std::vector<std::string> order_;
};

}  // namespace

// Only registers the command. Parsing stores the work in `chosen`, which the caller runs
// afterwards, so `chosen` has to outlive the parse.
void addFixtureCommands(CLI::App& app, Action& chosen) {
    CLI::App* fixture = app.add_subcommand("fixture", "Work with fixture directories, the stand-ins for a phone");
    fixture->require_subcommand(1);

    struct Options {
        std::string directory;
        bool json = false;
    };
    // Shared because CLI11 writes into the options, and the callbacks read them, after this
    // function has returned.
    const auto options = std::make_shared<Options>();
    CLI::App* check = fixture->add_subcommand(
        "check",
        "Read every file of a fixture directory and report what is missing or malformed (exit 1 when anything is)");
    check->add_option("DIR", options->directory, "Fixture directory")->required();
    check->add_flag("--json", options->json, "One JSON object on standard output");
    check->footer(
        "A fixture directory holds current_raw.json (the layout, as JSON), icons/<bundle id>.png,\n"
        "itunes-lookup.json, manual-groups.json and color-prototype.json, and may hold\n"
        "installed-apps.json. Apps without an icon and ids that the phone lacks are reported as\n"
        "notes, not as faults.\n");
    // The outer lambda runs during parsing and merely stores the inner one. The inner one takes
    // its own share of the options and reads them when the action is run.
    check->callback([&chosen, options] {
        chosen = [options] {
            std::error_code error;
            // Without this test a mistyped path would be reported as a fixture with its files
            // missing.
            if (!fs::is_directory(options->directory, error)) {
                throw gridmoor::FileError(options->directory, "not a directory");
            }
            FixtureCheck checker(options->directory);
            checker.run();
            checker.print(options->json);
            return checker.passed() ? exitOK : exitError;
        };
    });
}

}  // namespace arranzoctl
