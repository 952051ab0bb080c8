// The main of every test program. Like the application, whose toolkit adopts the user's
// locale at start-up, a test program can run in a locale of its environment's choosing:
// ARRANZO_TEST_LOCALE names it, for the C library and the C++ streams alike.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>

int main(int argc, char** argv) {
    if (const char* name = std::getenv("ARRANZO_TEST_LOCALE"); name && *name) {
        if (!std::setlocale(LC_ALL, name)) {
            std::fprintf(stderr, "the locale %s is not installed: run scripts/setup\n", name);
            return 2;
        }
        std::locale::global(std::locale(name));
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
