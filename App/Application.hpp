#pragma once

#include <functional>

#include "Views/Window/MainWindow.hpp"

namespace arranzo {

/// The application: start-up, then one window on the controller of the launch mode, until the
/// window closes; the process's exit status. With "--snapshot-dir=DIR" it writes the preview of
/// the first layout read into DIR and ends, needing no display. `shown` hears of the window
/// once it is shown (for the start-up benchmark).
int runApplication(int argc, char** argv, const std::function<void(MainWindow&)>& shown = {});

}  // namespace arranzo
