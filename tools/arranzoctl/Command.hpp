#pragma once

#include <functional>

#include <CLI/CLI.hpp>

namespace arranzoctl {

/// Exit statuses shared by every command.
enum ExitStatus : int {
    exitOK = 0,
    exitError = 1,     // bad input, unreadable file, any failure
    exitFindings = 2,  // the command ran and found something: violations, differences
    exitBusy = 3,      // another program is writing to the phone (apply and restore without --wait)
};

/// The command that CLI11 selected, run after parsing; it returns the exit status.
using Action = std::function<int()>;

/// Adds "layout show|diff|check|convert" to `app`; the chosen one stores its action.
void addLayoutCommands(CLI::App& app, Action& chosen);

/// Adds "classify" and "genres".
void addClassifyCommands(CLI::App& app, Action& chosen);

/// Adds "plan purpose|compose" and "edit move|rename".
void addPlanCommands(CLI::App& app, Action& chosen);

/// Adds "colors palette|sort".
void addColorCommands(CLI::App& app, Action& chosen);

/// Adds "fixture check".
void addFixtureCommands(CLI::App& app, Action& chosen);

/// Adds "device list|info|read|write|icon|icons|apps".
void addDeviceCommands(CLI::App& app, Action& chosen);

/// Adds "apply", "restore" and "backups list|trash".
void addSafetyCommands(CLI::App& app, Action& chosen);

/// Adds "icons" to the "device" command.
void addDeviceIconsCommand(CLI::App& device, Action& chosen);

}  // namespace arranzoctl
