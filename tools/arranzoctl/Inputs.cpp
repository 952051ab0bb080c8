/*
 * Turns options, files and the connected device into what the commands work with: a Home Screen
 * geometry, layouts, icons, remembered choices, JSON and an open session. The geometry is state
 * shared by the whole process. takeGridOptions(), the layout loaders and useDeviceGeometry() each
 * contribute their part and have the result worked out again, so what geometry() gives may change
 * as a run goes on. Faults in a layout file are rethrown as FileError, so that the message names
 * the file.
 */
#include "Inputs.hpp"

#include <cstdio>
#include <filesystem>
#include <tuple>

#include "DeviceKit/DeviceGeometry.hpp"
#include "Files/Files.hpp"
#include "LayoutModel/HomeScreenMetrics.hpp"
#include "LayoutModel/IconStateError.hpp"
#include "LayoutModel/LayoutFile.hpp"
#include "LayoutModel/WritePreflight.hpp"
#include "PropertyList/Codec.hpp"

namespace arranzoctl {

namespace {

// What decides the Home Screen of this run, as the options, the files and the device say it.
struct GridChoice {
    // The sources are kept apart from the result, so choose() can start afresh whenever one of
    // them arrives, whatever the order.
    std::optional<gridmoor::HomeScreenGeometry> device, file;
    std::optional<gridmoor::DeviceClass> kind;
    std::optional<std::pair<int, int>> grid, folder;
    std::optional<int> dock;
    // Starts as an iPhone, so geometry() has an answer even before any source is known.
    gridmoor::HomeScreenGeometry chosen = gridmoor::HomeScreenGeometry::iPhone;

    void choose() {
        // A device's own answer ends the matter: neither the file nor the options can alter it.
        if (device) {
            chosen = *device;
            return;
        }
        chosen = file ? *file : gridmoor::defaultGeometry(kind.value_or(gridmoor::DeviceClass::iPhone));
        // A file recorded on the other kind of device is dropped whole, not mixed in. With an iPad
        // file, --device iphone and --dock 5, the result is the iPhone default with 5 dock slots;
        // a file of the same kind keeps its recorded grid.
        if (kind && (!file || file->device != *kind)) chosen = gridmoor::defaultGeometry(*kind);
        // The single options come last and replace just their own fields: --grid 5x6 sets columns
        // to 5 and rows to 6 and leaves folders and dock alone.
        if (grid) std::tie(chosen.columns, chosen.rows) = *grid;
        if (folder) std::tie(chosen.folderColumns, chosen.folderRows) = *folder;
        if (dock) chosen.dockSlots = *dock;
    }
};

// One instance for the process, created on first use.
GridChoice& gridChoice() {
    static GridChoice choice;
    return choice;
}

// "5x6" (or "5×6") within [low, high] each way.
std::pair<int, int> pairOption(const std::string& option, const std::string& text, int low, int high) {
    std::string plain = text;
    for (const std::string times : {"×", "X"}) {
        // Ends because the replacement "x" contains neither of the searched strings. "×" takes
        // more than one byte in UTF-8, hence times.size().
        for (std::size_t at; (at = plain.find(times)) != std::string::npos;) plain.replace(at, times.size(), "x");
    }
    int a = 0, b = 0, used = 0;
    // %n stores how many characters were consumed and is not counted in sscanf's result. "5x6abc"
    // therefore still returns 2, but used is 3 and the size 6, so the trailing text is refused.
    if (std::sscanf(plain.c_str(), "%dx%d%n", &a, &b, &used) != 2 || used != static_cast<int>(plain.size()) || a < low || a > high ||
        b < low || b > high) {
        throw CLI::ValidationError(option, "\"" + text + "\" is not COLUMNSxROWS with each from " + std::to_string(low) + " to " +
                                               std::to_string(high));
    }
    return {a, b};
}

gridmoor::IconState decoded(const std::string& path, const gridmoor::Bytes& bytes) {
    try {
        // Files are asked for a geometry only until one has been recorded, so a second layout
        // cannot change the Home Screen the first one set.
        if (!gridChoice().file) {
            gridChoice().file = gridmoor::decodeGeometry(bytes);
            gridChoice().choose();
        }
        return gridmoor::decodeLayout(bytes);
    } catch (const gridmoor::plist::Error& e) {
        throw gridmoor::FileError(path, e.what());
    } catch (const gridmoor::IconStateError& e) {
        throw gridmoor::FileError(path, "not a Home Screen layout: " + e.description());
    }
}

}  // namespace

void addGridOptions(CLI::App& app, GridOptions& options) {
    app.add_option("--device", options.device, "For layout files that do not say: the Home Screen of an iphone (4x6, dock 4, folders 3x3) or an ipad (5x6, dock 14, folders 4x4)")
        ->check(CLI::IsMember({"iphone", "ipad"}, CLI::ignore_case));
    app.add_option("--grid", options.grid, "For layout files that do not say: the page grid, COLUMNSxROWS (3-8 each)");
    app.add_option("--dock", options.dock, "For layout files that do not say: the most apps in the Dock (1-20)")->check(CLI::Range(1, 20));
    app.add_option("--folder", options.folder, "For layout files that do not say: a folder page's grid, COLUMNSxROWS (2-6 each)");
}

// The grid and folder texts get their check here, while the range of --dock was already checked
// during parsing. A malformed text throws before choose(), leaving the geometry as it was.
void takeGridOptions(const GridOptions& options) {
    GridChoice& choice = gridChoice();
    if (!options.device.empty()) {
        choice.kind = options.device == "ipad" || options.device == "iPad" || options.device == "IPAD" ? gridmoor::DeviceClass::iPad
                                                                                                        : gridmoor::DeviceClass::iPhone;
    }
    if (!options.grid.empty()) choice.grid = pairOption("--grid", options.grid, 3, 8);
    if (!options.folder.empty()) choice.folder = pairOption("--folder", options.folder, 2, 6);
    choice.dock = options.dock;
    choice.choose();
}

// Refers to the live choice, so a caller that keeps the reference sees later changes.
const gridmoor::HomeScreenGeometry& geometry() { return gridChoice().chosen; }

const std::optional<gridmoor::HomeScreenGeometry>& deviceGeometry() { return gridChoice().device; }

void useDeviceGeometry(gridmoor::DeviceSession& session) {
    if (gridChoice().device) return;
    const gridmoor::GeometryReading reading = gridmoor::readHomeScreenGeometry(session);
    // Goes to standard error, which keeps JSON on standard output parseable.
    for (const std::string& note : reading.notes) std::cerr << "arranzoctl: Home Screen metrics: " << note << '\n';
    gridChoice().device = reading.geometry;
    gridChoice().choose();
}

gridmoor::IconState loadLayout(const std::string& path) { return decoded(path, gridmoor::readFile(path)); }

gridmoor::IconState loadTarget(const std::string& path) {
    const gridmoor::Bytes bytes = gridmoor::readFile(path);
    // Tested on the raw bytes, before decoding, because the decoded layout is not asked which form
    // it came from.
    if (gridmoor::isLossyJson(bytes)) {
        throw gridmoor::FileError(path, "is JSON in the old form, which turned dates and data into text; writing it would change "
                                        "the phone's entries. Convert the layout again (arranzoctl layout convert, or device read) "
                                        "and write that file");
    }
    return decoded(path, bytes);
}

std::optional<gridmoor::Bytes> iconFromFolder(const std::string& folder, const std::string& bundleId) {
    // The id becomes part of a path, so one that is no plain file name is turned away before it is
    // joined to the folder.
    if (!gridmoor::isPlainFileName(bundleId)) return std::nullopt;
    try {
        return gridmoor::readFile((std::filesystem::path(folder) / (bundleId + ".png")).string(), std::size_t{64} << 20);
    } catch (const gridmoor::FileError&) {
        return std::nullopt;
    }
}

gridmoor::RememberedChoices rememberedChoices(const std::string& path) {
    const gridmoor::ChoicesFile file(path.empty() ? gridmoor::ChoicesFile::defaultPath() : std::filesystem::path(path));
    gridmoor::ChoicesFile::Loaded loaded = file.load();
    if (loaded.setAside) {
        std::cerr << "arranzoctl: the remembered choices in " << file.path().string() << " were damaged and set aside; the built-in rules apply\n";
    }
    return std::move(loaded.choices);
}

std::string readText(const std::string& path) {
    const gridmoor::Bytes bytes = gridmoor::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

Json violationJson(const gridmoor::PreflightViolation& violation) {
    using V = gridmoor::PreflightViolation;
    Json out = {{"case", violation.caseName()}};
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The branches are chosen at compile time by payload type. A new kind of violation
            // falls to the last branch and compiles only if it has a count; otherwise it needs a
            // branch of its own.
            if constexpr (std::is_same_v<T, V::MissingItems> || std::is_same_v<T, V::DuplicateApps> || std::is_same_v<T, V::NotInstalled>) {
                out["bundleIds"] = jsonArray(v.bundleIds);
            } else if constexpr (std::is_same_v<T, V::MissingOtherItems>) {
                out["expected"] = v.expected;
                out["actual"] = v.actual;
            } else if constexpr (std::is_same_v<T, V::PageOverflow>) {
                out["page"] = v.page;
                out["count"] = v.count;
            } else if constexpr (std::is_same_v<T, V::OtherGrid>) {
                // Written as an array, columns first: a 4 by 6 grid becomes [4, 6].
                out["grid"] = {v.columns, v.rows};
                out["deviceGrid"] = {v.deviceColumns, v.deviceRows};
            } else if constexpr (std::is_same_v<T, V::FolderPageOverflow>) {
                out["folder"] = v.folder;
                out["page"] = v.page;
                out["count"] = v.count;
            } else {
                out["count"] = v.count;
            }
        },
        violation.violation());
    out["message"] = violation.message();
    return out;
}

std::shared_ptr<gridmoor::DeviceSession> openPhone(gridmoor::DeviceTransport& transport, const std::string& udid, std::string* opened) {
    // Set first, so after a failure to choose a phone `opened` holds the empty udid that was
    // passed in; it is filled in below once the only device is known.
    if (opened) *opened = udid;
    if (!udid.empty()) return transport.open(udid);
    const auto devices = transport.listDevices();
    if (devices.empty()) throw std::runtime_error("no iPhone or iPad is connected");
    if (devices.size() > 1) {
        std::string names;
        for (const auto& d : devices) names += (names.empty() ? "" : ", ") + d.udid;
        throw std::runtime_error("several iPhones or iPads are connected; choose one with --udid: " + names);
    }
    if (opened) *opened = devices.front().udid;
    return transport.open(devices.front().udid);
}

}  // namespace arranzoctl
