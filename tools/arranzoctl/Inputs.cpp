#include "Inputs.hpp"

#include "Files/Files.hpp"
#include "LayoutModel/IconStateError.hpp"
#include "LayoutModel/LayoutFile.hpp"
#include "PropertyList/Codec.hpp"

namespace arranzoctl {

gridmoor::IconState loadLayout(const std::string& path) {
    const gridmoor::Bytes bytes = gridmoor::readFile(path);
    try {
        return gridmoor::decodeLayout(bytes);
    } catch (const gridmoor::plist::Error& e) {
        throw gridmoor::FileError(path, e.what());
    } catch (const gridmoor::IconStateError& e) {
        throw gridmoor::FileError(path, "not a Home Screen layout: " + e.description());
    }
}

std::string readText(const std::string& path) {
    const gridmoor::Bytes bytes = gridmoor::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace arranzoctl
