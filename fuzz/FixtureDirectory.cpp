// A fixture directory standing in for a phone: its layout, manual groups, installed apps and
// one icon, each file's bytes taken from the input.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Controller/FixtureSource.hpp"
#include "Files/Files.hpp"
#include "LayoutModel/IconStateError.hpp"
#include "PropertyList/Codec.hpp"

namespace {

// Cuts one input into four files of a fixture folder, then reads them back through FixtureSource.
// The folder is made once per process, and each call truncates and rewrites all four files. The
// stream in put is a temporary that closes at the end of its statement, so a file is written out
// before a reader opens it. Only the snapshot may refuse its file with an exception; the readers
// called after it stand outside the try.
void put(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path folder = [] {
        const auto path = std::filesystem::temp_directory_path() / ("arranzo-fuzz-fixture-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path / "icons");
        return path;
    }();
    FuzzedDataProvider input(data, size);
    put(folder / "manual-groups.json", input.ConsumeRandomLengthString(size));
    put(folder / "icons" / "com.example.app.png", input.ConsumeRandomLengthString(size));
    put(folder / "installed-apps.json", input.ConsumeRandomLengthString(size));
    put(folder / "current_raw.json", input.ConsumeRemainingBytesAsString());
    try {
        arranzo::FixtureSource::snapshot(folder);
    } catch (const gridmoor::FileError&) {
    } catch (const gridmoor::plist::Error&) {
    } catch (const gridmoor::IconStateError&) {
    }
    arranzo::FixtureSource::manualGroups(folder);
    arranzo::FixtureSource::installedApps(folder);
    const auto icon = arranzo::FixtureSource::iconFetch(folder);
    icon("com.example.app");
    // Joined to the icons folder as it stands, this id would lead out of it.
    icon("../current_raw");
    return 0;
}
