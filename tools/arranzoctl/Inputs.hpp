#pragma once

// What several commands read and print.

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "Classifier/RememberedChoices.hpp"
#include "DeviceKit/DeviceTransport.hpp"
#include "LayoutModel/HomeScreenGeometry.hpp"
#include "LayoutModel/IconState.hpp"
#include "LayoutModel/WritePreflight.hpp"

namespace arranzoctl {

using Json = nlohmann::ordered_json;

/// The Home Screen options every command takes (`--device ipad`, `--grid 5x6`, `--dock 14`,
/// `--folder 4x4`), for layout files that do not say which Home Screen they were read on.
struct GridOptions {
    std::string device;
    std::string grid;
    std::optional<int> dock;
    std::string folder;
};
/// Adds the options to the program's root, where every command finds them.
void addGridOptions(CLI::App& app, GridOptions& options);
/// Checks the options once they are parsed; raises `CLI::ValidationError` for a malformed one.
void takeGridOptions(const GridOptions& options);

/// The Home Screen the commands plan, edit and check for: a connected device's own (see
/// `useDeviceGeometry`); else the options over what the first layout file read records
/// ("homeScreen"); else a current iPhone's.
const gridmoor::HomeScreenGeometry& geometry();
/// Asks the device for its Home Screen, which then decides for every check of this run; what
/// could not be used is noted on standard error.
void useDeviceGeometry(gridmoor::DeviceSession& session);
/// The device's Home Screen, asked once (`useDeviceGeometry`); none before.
const std::optional<gridmoor::HomeScreenGeometry>& deviceGeometry();

/// A layout file in any form; raises `gridmoor::FileError` naming the file for any fault.
gridmoor::IconState loadLayout(const std::string& path);
/// `loadLayout` for a layout about to be written to a phone: refuses lossy JSON (see
/// `gridmoor::isLossyJson`), whose strings would replace the phone's dates and data.
gridmoor::IconState loadTarget(const std::string& path);

/// A preflight violation as {"case", its payload's fields, "message"}.
Json violationJson(const gridmoor::PreflightViolation& violation);

/// A file's text; raises `gridmoor::FileError`.
std::string readText(const std::string& path);

/// An icon by bundle id from `folder`/<bundle id>.png; none for a missing or unreadable file
/// or an id that is no plain file name.
std::optional<gridmoor::Bytes> iconFromFolder(const std::string& folder, const std::string& bundleId);

/// The choices the user taught by moving apps: from `path`, else from the file Arranzo keeps in
/// its data folder. A damaged file is set aside as the application does, with a note on
/// standard error.
gridmoor::RememberedChoices rememberedChoices(const std::string& path);

/// The phone to use: the one named by `udid`, else the only one attached. Raises when none
/// or several are attached, and the transport's DeviceError.
std::shared_ptr<gridmoor::DeviceSession> openPhone(gridmoor::DeviceTransport& transport, const std::string& udid,
                                                   std::string* opened = nullptr);

inline void printJson(const Json& json) { std::cout << json.dump(2) << '\n'; }

template <typename T>
Json jsonArray(const std::vector<T>& items) {
    Json out = Json::array();
    for (const T& item : items) out.push_back(item);
    return out;
}

}  // namespace arranzoctl
