// A backup file as a user may have left it, renamed, edited or cut short: listed, loaded and
// read as the layout a restore would write.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Files/Files.hpp"
#include "LayoutModel/IconState.hpp"
#include "LayoutModel/IconStateError.hpp"
#include "PropertyList/Codec.hpp"
#include "Safety/Backup.hpp"

// Writes the input's bytes to a file whose name also comes from the input, then has the backup
// store list the folder, load what it finds and parse it as a layout. The folder is emptied on
// each call, so one input's file is not listed for the next. The three error types caught are
// ordinary refusals; another exception ends the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("arranzo-fuzz-backups-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    FuzzedDataProvider input(data, size);
    std::string name = input.ConsumeRandomLengthString(40);
    std::erase(name, '/');
    std::erase(name, '\0');
    if (name.empty() || name == "." || name == "..") name = "2025-03-09T14-05-27.318";
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    // The stream is a temporary, closed at the end of this statement, so the bytes are written out
    // before the store lists the folder.
    std::ofstream(folder / (name + ".plist"), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    gridmoor::FileBackupStore store(folder);
    // Stands outside the try: a name that holds no date must not raise.
    gridmoor::FileBackupStore::dateFromName(name);
    try {
        for (const gridmoor::Backup& backup : store.list()) gridmoor::IconState::parse(store.load(backup));
    } catch (const gridmoor::FileError&) {
    } catch (const gridmoor::plist::Error&) {
    } catch (const gridmoor::IconStateError&) {
    }
    return 0;
}
