// Arranzo: see Application.hpp. This program answers --version and --help by itself and
// otherwise loads the application module, so that those two answers need no Qt and no window.

#include <cstring>
#include <exception>
#include <iostream>

#include "Files/Resources.hpp"

namespace {

// Printed as it stands for --help, before the application module is loaded, so an option added in
// that module has to be described here by hand as well.
constexpr const char* usage =
    "Usage: arranzo [OPTION]...\n"
    "Tidy the Home Screen of an iPhone connected by USB.\n"
    "\n"
    "  --preview-fixture[=DIR]  show the demo phone (or the fixture directory DIR)\n"
    "  --demo                   open the demo iPhone: a simulated iPhone, for trying Arranzo\n"
    "                           without one\n"
    "  --snapshot-dir=DIR       with --preview-fixture or --demo, draw every page into PNG\n"
    "                           files and quit\n"
    "  --reduce-motion          fade between pages instead of sliding\n"
    "  --probe-usbmuxd          print how many phones the daemon reports\n"
    "  --classify [--fixture]   print the apps sorted into purpose groups\n"
    "  --color-sort [--fixture] print the apps sorted by icon colour\n"
    "  --verify [--write]       read the phone's layout and icons (and write one back)\n"
    "  --version                print the version\n"
    "  --help                   print this help\n"
    "\n"
    "See arranzo(1) for the rest.\n";

}  // namespace

// The whole command line is scanned before anything is loaded, so --version or --help is answered
// wherever it stands, even after other options; of the two, the one that comes first is answered.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "arranzo " << ARRANZO_VERSION << '\n';
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << usage;
            return 0;
        }
    }
    using Run = int (*)(int, char**);
    Run run;
    try {
        // The cast is unchecked: arranzo_run in the library must keep exactly the signature of
        // Run, since neither compiler nor linker would notice a difference.
        run = reinterpret_cast<Run>(gridmoor::privateSymbol("libarranzo-app.so", "arranzo_run"));
    } catch (const std::exception& e) {
        std::cerr << "arranzo: " << e.what() << '\n';
        return 1;
    }
    // Called outside the try block, so only a failed load is reported as one; run is always set
    // here because the handler returns. The arguments are passed on whole.
    return run(argc, argv);
}
