#pragma once

// A phone the daemon lists (`DeviceInfo`) and an app it has installed (`InstalledApp`) are plain
// records, kept with the layout model so that what shows them needs no device library.
#include "LayoutModel/Records.hpp"
