// A genre-cache file, and the cache reading it from disk under an app's name.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string_view>

#include "AppCatalog/GenreCache.hpp"

// Decodes the input as a genre text directly, then writes the same bytes where the cache keeps one
// app's genre and reads them through the cache. A genre that decodes must survive encoding and
// decoding unchanged, or the run traps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto genre = gridmoor::decodeAppGenre(text)) {
        if (gridmoor::decodeAppGenre(gridmoor::encodeAppGenre(*genre)) != genre) __builtin_trap();
    }
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("arranzo-fuzz-genres-" + std::to_string(::getpid()));
    static const gridmoor::GenreCache cache = [] {
        std::filesystem::create_directories(folder);
        return gridmoor::GenreCache(folder);
    }();
    // Uses the cache's own path for the id, so the lookup below finds this file.
    std::ofstream(*cache.fileFor("com.example.app"), std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(size));
    cache.cached("com.example.app");
    return 0;
}
