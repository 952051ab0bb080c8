// The main of every test program. Like the application, whose toolkit adopts the user's
// locale at start-up, a test program can run in a locale of its environment's choosing:
// ARRANZO_TEST_LOCALE names it, for the C library and the C++ streams alike. Each test program
// has a runtime folder of its own: the simulated phones of tests run side by side share a udid,
// and the phone's write lock lives there.

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <string>

int main(int argc, char** argv) {
    if (const char* name = std::getenv("ARRANZO_TEST_LOCALE"); name && *name) {
        if (!std::setlocale(LC_ALL, name)) {
            std::fprintf(stderr, "the locale %s is not installed: run scripts/setup\n", name);
            return 2;
        }
        std::locale::global(std::locale(name));
    }
    std::string runtime = (std::filesystem::temp_directory_path() / "arranzo-test-runtime-XXXXXX").string();
    if (::mkdtemp(runtime.data())) ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
    return status;
}
