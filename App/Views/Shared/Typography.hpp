#pragma once

#include <QFont>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace arranzo {

/// The fonts every view draws with, embedded in the program so that the preview and its
/// snapshots look the same on every machine: Inter as the system font, and the Material Icons
/// font for the symbols the views name.
namespace Typography {

/// Registers the embedded fonts with Qt; once per process, before the first text is drawn.
/// Raises `std::runtime_error` when a font is missing from the program (a build fault).
void ensureLoaded();

/// The system font at a size in points of the drawing (pixels at scale 1) and a weight.
QFont systemFont(double size, QFont::Weight weight = QFont::Normal);

/// The symbol font at a size, as `systemFont`.
QFont symbolFont(double size, QFont::Weight weight = QFont::Normal);

/// The glyph that stands for a platform symbol name ("chevron.left", "trash", …); none for a
/// name the table lacks.
std::optional<QString> symbol(std::string_view name);

/// Every symbol name the table knows.
std::vector<std::string_view> symbolNames();

}  // namespace Typography

}  // namespace arranzo
