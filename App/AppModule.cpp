// The application as a module: the program (main.cpp) loads it once it knows it needs it.

#include "Application.hpp"

extern "C" __attribute__((visibility("default"))) int arranzo_run(int argc, char** argv) {
    return arranzo::runApplication(argc, argv);
}
