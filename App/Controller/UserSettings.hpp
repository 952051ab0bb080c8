#pragma once

#include <QSettings>

#include <memory>

namespace arranzo {

/// The user's settings: on Linux a small INI file in the user's config folder
/// (`$XDG_CONFIG_HOME/Arranzo/Arranzo.conf`, by default `~/.config/Arranzo/Arranzo.conf`).
/// Open it where a setting is read or written; every opening sees the same file.
std::unique_ptr<QSettings> openUserSettings();

}  // namespace arranzo
