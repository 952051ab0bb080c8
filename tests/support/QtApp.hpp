#pragma once

// The one application object a widget test needs, on Qt's offscreen platform, so that views
// are built and drawn with no display; with ARRANZO_TEST_ON_DISPLAY=1, on the display the test
// runs in (a virtual one), as the program would.

#include <QApplication>

#include <cstdlib>
#include <string_view>

namespace arranzo::test {

inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "arranzo-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        const char* onDisplay = std::getenv("ARRANZO_TEST_ON_DISPLAY");
        if (!onDisplay || std::string_view(onDisplay) != "1") ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);  // lives as long as the process
    }();
    return *app;
}

}  // namespace arranzo::test
