// arranzoctl: the command-line companion. Every command reads files, prints a human text
// or, with --json, one JSON object, and reports failures as one line on standard error.

#include <iostream>

#include <CLI/CLI.hpp>

#include "DeviceKit/DeviceError.hpp"
#include "Safety/LayoutApplier.hpp"
#include "Command.hpp"
#include "Files/Files.hpp"
#include "Files/Resources.hpp"
#include "Localization/Text.hpp"
#include "Inputs.hpp"

int main(int argc, char** argv) {
    CLI::App app("arranzoctl — look at, check and change iPhone and iPad Home Screen layouts without the window", "arranzoctl");
    app.require_subcommand(1);
    app.set_version_flag("--version", "arranzoctl 0.1.0");

    // The Home Screen options belong to the root, and every command passes them up to it.
    arranzoctl::GridOptions grid;
    arranzoctl::addGridOptions(app, grid);
    app.fallthrough();

    arranzoctl::Action chosen;
    arranzoctl::addLayoutCommands(app, chosen);
    arranzoctl::addClassifyCommands(app, chosen);
    arranzoctl::addPlanCommands(app, chosen);
    arranzoctl::addColorCommands(app, chosen);
    arranzoctl::addFixtureCommands(app, chosen);
    arranzoctl::addDeviceCommands(app, chosen);
    arranzoctl::addSafetyCommands(app, chosen);

    try {
        app.parse(argc, argv);
        arranzoctl::takeGridOptions(grid);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports a missing subcommand before an unknown word; the word says more.
        const std::vector<std::string> unknown = app.remaining(true);
        if (!unknown.empty()) {
            std::cerr << "arranzoctl: unknown command or argument \"" << unknown.front() << "\" (see --help)\n";
        } else {
            std::cerr << "arranzoctl: " << e.what() << " (see --help)\n";
        }
        return arranzoctl::exitError;
    }

    // Its output stays English, but folders the window named in another language are still
    // Arranzo's when a command organises.
    gridmoor::knowLanguagesIn(gridmoor::resourceDirectory() / "locale");
    try {
        return chosen ? chosen() : arranzoctl::exitError;
    } catch (const gridmoor::FileError& e) {
        std::cerr << "arranzoctl: " << e.path() << ": " << e.what() << '\n';
    } catch (const gridmoor::DeviceError& e) {
        // The raw text of a missing daemon or a cut cable helps no one; saying what to do does.
        std::cerr << "arranzoctl: "
                  << (e.isDaemonUnreachable()  ? gridmoor::daemonUnreachableAdvice()
                      : e.isConnectionLost() ? gridmoor::connectionLostMessage(e.attempts(), arranzoctl::geometry().device)
                                             : e.description())
                  << '\n';
    } catch (const std::exception& e) {
        std::cerr << "arranzoctl: " << e.what() << '\n';
    }
    return arranzoctl::exitError;
}
