#include "Views/Shared/Theme.hpp"

namespace arranzo {

QColor Theme::white(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }
QColor Theme::black(double opacity) { return QColor::fromRgbF(0, 0, 0, static_cast<float>(opacity)); }

QColor Theme::background() { return QColor(30, 30, 30); }
QColor Theme::modalBackground() { return QColor(40, 40, 40); }
QColor Theme::scrim() { return black(0.5); }
// The platform's label colours in a dark window: white at the opacities the Mac uses.
QColor Theme::text() { return white(0.85); }
QColor Theme::secondaryText() { return white(0.55); }
QColor Theme::cardFill() { return white(0.03); }
QColor Theme::cardStroke() { return white(0.12); }
QColor Theme::selectedFill() { return white(0.10); }
QColor Theme::accent() { return QColor(47, 107, 216); }
// The system colours' dark-appearance values.
QColor Theme::pending() { return QColor(255, 159, 10); }
QColor Theme::success() { return QColor(48, 209, 88); }
QColor Theme::danger() { return QColor(255, 69, 58); }

QPalette Theme::palette() {
    // Controls sit on the window's background; their own faces are a step lighter.
    const QColor face(58, 58, 58), base(36, 36, 36), disabled = white(0.3);
    QPalette p;
    p.setColor(QPalette::Window, background());
    p.setColor(QPalette::WindowText, text());
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, modalBackground());
    p.setColor(QPalette::ToolTipBase, modalBackground());
    p.setColor(QPalette::ToolTipText, text());
    p.setColor(QPalette::PlaceholderText, secondaryText());
    p.setColor(QPalette::Text, text());
    p.setColor(QPalette::Button, face);
    p.setColor(QPalette::ButtonText, text());
    p.setColor(QPalette::BrightText, danger());
    p.setColor(QPalette::Light, QColor(80, 80, 80));
    p.setColor(QPalette::Midlight, QColor(68, 68, 68));
    p.setColor(QPalette::Mid, QColor(48, 48, 48));
    p.setColor(QPalette::Dark, QColor(20, 20, 20));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, accent());
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent().lighter(130));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabled);
    }
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(70, 70, 70));
    return p;
}

}  // namespace arranzo
