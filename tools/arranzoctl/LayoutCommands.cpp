// arranzoctl layout …: look at, compare, check and convert layout files.

#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "Command.hpp"
#include "Inputs.hpp"
#include "Files/Files.hpp"
#include "LayoutModel/IconStateError.hpp"
#include "LayoutModel/LayoutDiff.hpp"
#include "LayoutModel/LayoutFile.hpp"
#include "LayoutModel/WritePreflight.hpp"
#include "PropertyList/Codec.hpp"

namespace arranzoctl {

namespace {

using gridmoor::FileError;
using gridmoor::IconState;
using gridmoor::readFile;
using gridmoor::writeFileAtomically;

// Reads the layout and gathers the figures once, so the JSON and the text report the same numbers.
int show(const std::string& path, bool json) {
    const IconState state = loadLayout(path);
    std::vector<std::size_t> pageCounts;
    for (const auto& page : state.pages()) pageCounts.push_back(page.size());
    // An app with two icons can appear twice in this list, so the "Apps" figure counts icons
    // rather than distinct apps.
    const std::vector<std::string> ids = state.allBundleIds();
    const std::size_t folders = state.folders().size();
    const std::size_t others = state.otherItemCount();

    if (json) {
        printJson({{"dock", state.dock().size()},
                   {"pages", jsonArray(pageCounts)},
                   {"apps", ids.size()},
                   {"folders", folders},
                   {"others", others},
                   {"bundleIds", jsonArray(ids)}});
        return exitOK;
    }
    std::cout << "Dock: " << state.dock().size() << " items\n";
    std::cout << "Pages: " << pageCounts.size();
    // Pages of 24 and 20 items print as "Pages: 2 (24, 20 items)". Without pages the loop opens no
    // bracket, so the line after it must not close one and the text is "Pages: 0".
    for (std::size_t i = 0; i < pageCounts.size(); ++i) std::cout << (i == 0 ? " (" : ", ") << pageCounts[i];
    std::cout << (pageCounts.empty() ? "\n" : " items)\n");
    std::cout << "Apps: " << ids.size() << ", folders: " << folders << ", other items: " << others << "\n";
    std::cout << "Bundle ids:\n";
    for (const std::string& id : ids) std::cout << "  " << id << '\n';
    return exitOK;
}

// The order of the paths matters: the layout that was sent comes first and the one read back
// second, and swapping them would change what counts as added and missing.
int diff(const std::string& expectedPath, const std::string& actualPath, bool json) {
    const gridmoor::LayoutDiff d(loadLayout(expectedPath), loadLayout(actualPath));
    if (json) {
        // The JSON form carries the four lists even when they are empty, so a reader can rely on
        // the keys; the text form leaves empty ones out.
        printJson({{"added", jsonArray(d.added)},
                   {"missing", jsonArray(d.missing)},
                   {"moved", jsonArray(d.moved)},
                   {"reordered", jsonArray(d.reordered)}});
    } else if (d.isEmpty()) {
        std::cout << "No difference.\n";
    } else {
        const auto list = [](const char* title, const std::vector<std::string>& items) {
            if (items.empty()) return;
            std::cout << title << " (" << items.size() << "):\n";
            for (const std::string& item : items) std::cout << "  " << item << '\n';
        };
        list("Added", d.added);
        list("Missing", d.missing);
        list("Moved", d.moved);
        list("Reordered", d.reordered);
    }
    // The exit code comes from the comparison and not from the output form, so a script gets the
    // same answer with or without --json.
    return d.isEmpty() ? exitOK : exitFindings;
}

// Uses loadLayout() for both files because nothing is written here: lossy JSON, which loadTarget()
// refuses, can still be checked. The limits come from geometry(), which a layout file may itself
// have set while being loaded.
int check(const std::string& originalPath, const std::string& targetPath, bool json) {
    const auto violations = gridmoor::WritePreflight::check(loadLayout(originalPath), loadLayout(targetPath), geometry());
    if (json) {
        Json list = Json::array();
        for (const auto& v : violations) list.push_back(violationJson(v));
        // The list is wrapped in an object and is present even when empty, so no violations prints
        // as {"violations": []}.
        printJson({{"violations", list}});
    } else if (violations.empty()) {
        std::cout << "No violations: the target may be written.\n";
    } else {
        for (const auto& v : violations) std::cout << v.message() << '\n';
    }
    return violations.empty() ? exitOK : exitFindings;
}

int convert(const std::string& in, const std::string& out, const std::string& formatName) {
    // The result of layoutFormatNamed() is dereferenced without a test. That rests on the IsMember
    // check of --format, which lets only binary, xml and json through; a name added there must be
    // known to that function too.
    const gridmoor::LayoutFormat format =
        formatName.empty() ? gridmoor::layoutFormatForPath(out) : *gridmoor::layoutFormatNamed(formatName);
    const IconState state = loadLayout(in);
    gridmoor::Bytes bytes;
    try {
        // The bytes are complete before OUT is touched, so a layout that cannot be encoded leaves
        // an existing file as it was. The error names OUT, since IN has been read without fault by
        // then.
        bytes = gridmoor::encodeLayout(state, format);
    } catch (const gridmoor::plist::Error& e) {
        throw FileError(out, e.what());
    }
    // IN has been read in full by now, so OUT may be the same path.
    writeFileAtomically(out, bytes);
    return exitOK;
}

}  // namespace

// Registers four subcommands that store their work in `chosen` for the caller to run after
// parsing; `chosen` is captured by reference and must still exist then.
void addLayoutCommands(CLI::App& app, Action& chosen) {
    CLI::App* layout = app.add_subcommand("layout", "Look at, compare, check and convert layout files");
    // Exactly one subcommand per call. The four share one Options object and one `chosen`, so a
    // second would overwrite what the first had set.
    layout->require_subcommand(1);
    layout->footer(
        "Layout files are the phone's property lists, binary or XML, or JSON. JSON is written\n"
        "lossless ({\"format\": \"arranzo-layout\", …}, dates and data tagged); the fixture form, a\n"
        "top-level array holding the dock first, then the pages, is read too but never written to a phone.\n");

    // Each subcommand's options live as long as the app; the shared_ptr keeps them alive
    // inside the callbacks.
    struct Options {
        // The meaning depends on the subcommand: `first` is FILE, EXPECTED, ORIGINAL or IN, and
        // `second` is ACTUAL, TARGET or OUT. `format` belongs to convert and stays empty when
        // --format is not given.
        std::string first, second, format;
        bool json = false;
    };
    const auto options = std::make_shared<Options>();

    CLI::App* showCommand = layout->add_subcommand("show", "Counts of the dock, pages, apps, folders and other items, and every bundle id");
    showCommand->add_option("FILE", options->first, "Layout file")->required();
    showCommand->add_flag("--json", options->json, "One JSON object on standard output");
    // Two steps: the outer lambda runs while parsing and stores the inner one, which opens the
    // file only when the action is run. The other three subcommands work the same way.
    showCommand->callback([&chosen, options] { chosen = [options] { return show(options->first, options->json); }; });

    CLI::App* diffCommand = layout->add_subcommand(
        "diff", "How ACTUAL differs from EXPECTED, icon by icon (exit 2 when they differ)");
    diffCommand->add_option("EXPECTED", options->first, "The layout that was sent")->required();
    diffCommand->add_option("ACTUAL", options->second, "The layout read back")->required();
    diffCommand->add_flag("--json", options->json, "One JSON object on standard output");
    diffCommand->callback([&chosen, options] {
        chosen = [options] { return diff(options->first, options->second, options->json); };
    });

    CLI::App* checkCommand = layout->add_subcommand(
        "check", "Every reason not to write TARGET over ORIGINAL, the phone's layout (exit 2 when there is any)");
    checkCommand->add_option("ORIGINAL", options->first, "The layout now on the phone")->required();
    checkCommand->add_option("TARGET", options->second, "The layout to be written")->required();
    checkCommand->add_flag("--json", options->json, "One JSON object on standard output");
    checkCommand->callback([&chosen, options] {
        chosen = [options] { return check(options->first, options->second, options->json); };
    });

    CLI::App* convertCommand = layout->add_subcommand("convert", "Write a layout file in another form");
    convertCommand->add_option("IN", options->first, "Layout file to read")->required();
    convertCommand->add_option("OUT", options->second, "File to write (replaced in one step)")->required();
    convertCommand->add_option("--format", options->format, "binary, xml or json (default: from OUT's extension, else binary)")
        ->check(CLI::IsMember({"binary", "xml", "json"}));
    // convert() returns only success; its failures leave as exceptions, so there is no exit code
    // for findings here.
    convertCommand->callback([&chosen, options] {
        chosen = [options] { return convert(options->first, options->second, options->format); };
    });
}

}  // namespace arranzoctl
