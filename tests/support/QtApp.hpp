#pragma once

// The one application object a widget test needs, on Qt's offscreen platform, so that views
// are built and drawn with no display.

#include <QApplication>

#include <cstdlib>

namespace arranzo::test {

inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "arranzo-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);  // lives as long as the process
    }();
    return *app;
}

}  // namespace arranzo::test
