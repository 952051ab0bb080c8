#include "Inputs.hpp"

#include <filesystem>

#include "Files/Files.hpp"
#include "LayoutModel/IconStateError.hpp"
#include "LayoutModel/LayoutFile.hpp"
#include "LayoutModel/WritePreflight.hpp"
#include "PropertyList/Codec.hpp"

namespace arranzoctl {

namespace {

gridmoor::IconState decoded(const std::string& path, const gridmoor::Bytes& bytes) {
    try {
        return gridmoor::decodeLayout(bytes);
    } catch (const gridmoor::plist::Error& e) {
        throw gridmoor::FileError(path, e.what());
    } catch (const gridmoor::IconStateError& e) {
        throw gridmoor::FileError(path, "not a Home Screen layout: " + e.description());
    }
}

}  // namespace

gridmoor::IconState loadLayout(const std::string& path) { return decoded(path, gridmoor::readFile(path)); }

gridmoor::IconState loadTarget(const std::string& path) {
    const gridmoor::Bytes bytes = gridmoor::readFile(path);
    if (gridmoor::isLossyJson(bytes)) {
        throw gridmoor::FileError(path, "is JSON in the old form, which turned dates and data into text; writing it would change "
                                        "the phone's entries. Convert the layout again (arranzoctl layout convert, or device read) "
                                        "and write that file");
    }
    return decoded(path, bytes);
}

std::optional<gridmoor::Bytes> iconFromFolder(const std::string& folder, const std::string& bundleId) {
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
            if constexpr (std::is_same_v<T, V::MissingItems> || std::is_same_v<T, V::DuplicateApps> || std::is_same_v<T, V::NotInstalled>) {
                out["bundleIds"] = jsonArray(v.bundleIds);
            } else if constexpr (std::is_same_v<T, V::MissingOtherItems>) {
                out["expected"] = v.expected;
                out["actual"] = v.actual;
            } else if constexpr (std::is_same_v<T, V::PageOverflow>) {
                out["page"] = v.page;
                out["count"] = v.count;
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
    if (opened) *opened = udid;
    if (!udid.empty()) return transport.open(udid);
    const auto devices = transport.listDevices();
    if (devices.empty()) throw std::runtime_error("no iPhone is connected");
    if (devices.size() > 1) {
        std::string names;
        for (const auto& d : devices) names += (names.empty() ? "" : ", ") + d.udid;
        throw std::runtime_error("several iPhones are connected; choose one with --udid: " + names);
    }
    if (opened) *opened = devices.front().udid;
    return transport.open(devices.front().udid);
}

}  // namespace arranzoctl
