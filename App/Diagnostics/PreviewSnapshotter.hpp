#pragma once

#include <QtGlobal>

#include <filesystem>

#include "Controller/IconLibrary.hpp"
#include "Controller/LayoutSnapshot.hpp"
#include "IconCache/IconCache.hpp"

namespace arranzo {

/// The phone preview of a layout as PNG files, drawn without a window: "page-1.png" … one per
/// page, and "folder.png" for the first folder on the pages, at scale 1 and the device pixel
/// ratio given (2: twice the pixels, as on a HiDPI screen); then a summary line on standard error. For inspecting a layout outside the application, and for comparing runs.
namespace PreviewSnapshotter {

/// Loads the layout's icons into `icons` first (through `fetch` when the cache lacks them).
/// Runs on the UI thread. Raises the file system's error when the folder cannot be made or a
/// file cannot be written; the files already written stay.
void write(const LayoutSnapshot& snapshot, IconLibrary& icons, const gridmoor::IconCache::FetchMany& fetch,
           const std::filesystem::path& directory, qreal ratio = 1.0);

}  // namespace PreviewSnapshotter

}  // namespace arranzo
