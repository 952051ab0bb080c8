#include "Controller/UserSettings.hpp"

namespace arranzo {

std::unique_ptr<QSettings> openUserSettings() {
    // Named here rather than through the application's organisation name, which would also move
    // the data and cache folders that Qt's standard locations give. The native form is an INI
    // file on Linux and the preferences list on the Mac.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Arranzo"), QStringLiteral("Arranzo"));
}

}  // namespace arranzo
