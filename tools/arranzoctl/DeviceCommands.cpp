// arranzoctl device list|info|read|write|icon|apps: the phone itself, through the USB multiplexing
// daemon (USBMUXD_SOCKET_ADDRESS, else the platform's own). Device failures print the
// DeviceError and exit 1.

#include <iostream>
#include <memory>
#include <unordered_set>

#include "Command.hpp"
#include "DeviceKit/IdeviceTransport.hpp"
#include "Files/Files.hpp"
#include "Inputs.hpp"
#include "LayoutModel/HomeScreenMetrics.hpp"
#include "PropertyList/JsonBridge.hpp"
#include "LayoutModel/IconState.hpp"
#include "LayoutModel/LayoutFile.hpp"
#include "PropertyList/Codec.hpp"

namespace arranzoctl {

namespace {

struct DeviceOptions {
    std::string udid;
    bool json = false;
    std::string formatVersion = "2";
};

// "none" asks for the request without a format version.
std::optional<std::string> formatVersion(const DeviceOptions& o) {
    return o.formatVersion == "none" ? std::nullopt : std::optional<std::string>(o.formatVersion);
}

void addUdid(CLI::App* command, DeviceOptions& o) {
    command->add_option("--udid", o.udid, "The phone to use when several are connected");
}

void addFormatVersion(CLI::App* command, DeviceOptions& o) {
    command->add_option("--format-version", o.formatVersion, "Layout format version to ask for (\"none\" for none)")
        ->capture_default_str();
}

}  // namespace

void addDeviceCommands(CLI::App& app, Action& chosen) {
    CLI::App* device = app.add_subcommand("device", "Talk to the connected iPhone or iPad");
    device->require_subcommand(1);
    auto o = std::make_shared<DeviceOptions>();

    CLI::App* list = device->add_subcommand("list", "The phones the daemon reports");
    list->add_flag("--json", o->json, "Print JSON");
    list->callback([o, &chosen] {
        chosen = [o] {
            gridmoor::IdeviceTransport transport;
            const auto devices = transport.listDevices();
            if (o->json) {
                Json out = Json::array();
                for (const auto& d : devices) out.push_back({{"udid", d.udid}, {"deviceId", d.deviceId}, {"isUSB", d.isUSB}});
                printJson({{"devices", out}});
            } else if (devices.empty()) {
                std::cout << "no iPhone or iPad is connected\n";
            } else {
                for (const auto& d : devices) std::cout << d.udid << "  " << (d.isUSB ? "USB" : "network") << "  id " << d.deviceId << '\n';
            }
            return exitOK;
        };
    });

    CLI::App* info = device->add_subcommand("info", "The phone's name and system version");
    addUdid(info, *o);
    info->add_flag("--json", o->json, "Print JSON");
    info->callback([o, &chosen] {
        chosen = [o] {
            gridmoor::IdeviceTransport transport;
            const auto session = openPhone(transport, o->udid);
            useDeviceGeometry(*session);
            const gridmoor::HomeScreenGeometry& grid = geometry();
            if (o->json) {
                printJson({{"name", session->name()},
                           {"productVersion", session->productVersion()},
                           {"deviceClass", gridmoor::deviceClassName(grid.device)},
                           {"homeScreen", gridmoor::plist::toJson(gridmoor::geometryRecord(grid))}});
            } else {
                std::cout << session->name() << '\n' << gridmoor::systemName(grid.device) << ' ' << session->productVersion() << '\n'
                          << "Home Screen " << grid.columns << " × " << grid.rows << ", Dock " << grid.dockSlots << ", folders "
                          << grid.folderColumns << " × " << grid.folderRows << '\n';
            }
            return exitOK;
        };
    });

    auto out = std::make_shared<std::string>();
    CLI::App* read = device->add_subcommand("read", "Save the phone's Home Screen layout (.json, .xml, else binary)");
    addUdid(read, *o);
    addFormatVersion(read, *o);
    read->add_option("OUT", *out, "File to write")->required();
    read->callback([o, out, &chosen] {
        chosen = [o, out] {
            gridmoor::IdeviceTransport transport;
            const auto session = openPhone(transport, o->udid);
            const gridmoor::Bytes bytes = session->readIconState(formatVersion(*o));
            useDeviceGeometry(*session);  // after the layout: a device that does not know the request hangs up
            const auto format = gridmoor::layoutFormatForPath(*out);
            // The binary form is saved exactly as the phone sent it; only JSON can say its grid.
            gridmoor::writeFileAtomically(*out, format == gridmoor::LayoutFormat::binary
                                                    ? bytes
                                                    : gridmoor::encodeLayout(gridmoor::decodeLayout(bytes), format, geometry()));
            std::cout << "saved the layout of " << session->name() << " to " << *out << '\n';
            return exitOK;
        };
    });

    auto in = std::make_shared<std::string>();
    auto force = std::make_shared<bool>(false);
    CLI::App* write = device->add_subcommand("write", "Write a layout file to the phone, with no backup and no checks");
    addUdid(write, *o);
    addFormatVersion(write, *o);
    write->add_option("IN", *in, "Layout file (binary, XML or JSON)")->required();
    write->add_flag("--force", *force, "Write although nothing is backed up or checked");
    write->callback([o, in, force, &chosen] {
        chosen = [o, in, force] {
            if (!*force) {
                std::cerr << "arranzoctl: device write replaces the Home Screen with no backup and no checks; "
                             "add --force to do it anyway\n";
                return exitError;
            }
            const gridmoor::IconState layout = loadTarget(*in);
            gridmoor::IdeviceTransport transport;
            const auto session = openPhone(transport, o->udid);
            session->writeIconState(gridmoor::encodeLayout(layout, gridmoor::LayoutFormat::binary), formatVersion(*o));
            std::cout << "wrote " << *in << " to " << session->name() << '\n';
            return exitOK;
        };
    });

    auto bundleId = std::make_shared<std::string>();
    CLI::App* icon = device->add_subcommand("icon", "Save one app's icon as PNG");
    addUdid(icon, *o);
    icon->add_option("BUNDLE_ID", *bundleId, "The app")->required();
    icon->add_option("OUT", *out, "PNG file to write")->required();
    icon->callback([o, bundleId, out, &chosen] {
        chosen = [o, bundleId, out] {
            gridmoor::IdeviceTransport transport;
            const auto session = openPhone(transport, o->udid);
            const gridmoor::Bytes png = session->iconPNG(*bundleId);
            if (png.empty()) {
                std::cerr << "arranzoctl: the phone has no icon for " << *bundleId << '\n';
                return exitError;
            }
            gridmoor::writeFileAtomically(*out, png);
            std::cout << "saved the icon of " << *bundleId << " (" << png.size() << " bytes) to " << *out << '\n';
            return exitOK;
        };
    });

    auto libraryOnly = std::make_shared<bool>(false);
    CLI::App* apps = device->add_subcommand("apps", "The installed apps, those on no Home Screen page among them");
    addUdid(apps, *o);
    apps->add_flag("--json", o->json, "Print JSON");
    apps->add_flag("--library-only", *libraryOnly, "Only the apps on no page: those in the App Library alone");
    apps->callback([o, libraryOnly, &chosen] {
        chosen = [o, libraryOnly] {
            gridmoor::IdeviceTransport transport;
            const auto session = openPhone(transport, o->udid);
            const std::vector<gridmoor::InstalledApp> installed = session->installedApps();
            const std::vector<std::string> ids = gridmoor::IconState::parse(session->readIconState(formatVersion(*o))).allBundleIds();
            const std::unordered_set<std::string> placed(ids.begin(), ids.end());
            Json out = Json::array();
            for (const gridmoor::InstalledApp& app : installed) {
                const bool onPage = placed.contains(app.bundleId);
                if (*libraryOnly && onPage) continue;
                if (o->json) {
                    out.push_back({{"bundleId", app.bundleId}, {"name", app.name}, {"version", app.version}, {"system", app.system},
                                   {"onHomeScreen", onPage}});
                } else {
                    std::cout << app.name << "  " << app.bundleId << (app.version.empty() ? "" : "  " + app.version)
                              << (onPage ? "" : "  (App Library)") << '\n';
                }
            }
            if (o->json) printJson({{"apps", out}});
            return exitOK;
        };
    });

    addDeviceIconsCommand(*device, chosen);
}

}  // namespace arranzoctl
