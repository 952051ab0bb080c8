// What the window says of a failure: the texts of a device error a user can act on, and the
// description of any error after the cards' own words.

#include "Controller/ConnectionController.hpp"
#include "DeviceKit/DeviceError.hpp"
#include "LayoutModel/IconStateError.hpp"
#include "Localization/Text.hpp"
#include "Planner/Composer.hpp"
#include "Planner/LayoutEditor.hpp"
#include "Safety/LayoutApplier.hpp"

namespace arranzo {

std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const gridmoor::DeviceError& e) {
        if (e.isConnectionLost()) {
            qWarning("arranzo: %s", e.description().c_str());  // the library's words go to the log only
            return gridmoor::connectionLostMessage(e.attempts());
        }
        return e.description();
    } catch (const gridmoor::ApplyInterrupted& e) {
        qWarning("arranzo: the write was interrupted (%s): %s", e.what(), e.cause().description().c_str());
        return e.message(gridmoor::DeviceClass::iPhone);
    } catch (const gridmoor::IconStateError& e) {
        return e.description();
    } catch (const gridmoor::ComposerError& e) {
        return e.description();
    } catch (const gridmoor::EditError& e) {
        return e.description();
    } catch (const std::exception& e) {  // platform errors keep the platform's text
        return e.what();
    } catch (...) {
        return gridmoor::tr("unknown error");
    }
}

std::string ConnectionController::daemonUnreachableAdvice() { return gridmoor::daemonUnreachableAdvice(); }

std::pair<std::string, std::optional<std::string>> ConnectionController::failure(std::exception_ptr error) {
    using Kind = gridmoor::DeviceError::Kind;
    try {
        std::rethrow_exception(error);
    } catch (const gridmoor::DeviceError& e) {
        switch (e.kind()) {
            case Kind::deviceNotFound: return {gridmoor::tr("Your iPhone was disconnected."), gridmoor::tr("Plug the USB cable back in.")};
            case Kind::notPaired:
                return {gridmoor::tr("Your iPhone doesn’t trust this Mac yet."),
                        gridmoor::tr("Unlock your iPhone. When “Trust This Computer?” appears, tap Trust, enter your passcode, and try "
                                     "again. If it doesn’t appear, unplug the cable and plug it back in.")};
            case Kind::deviceLocked: return {gridmoor::tr("Your iPhone is locked."), gridmoor::tr("Unlock it and try again.")};
            case Kind::timeout:
                return {gridmoor::tr("Your iPhone isn’t responding."), gridmoor::tr("Reconnect the cable, unlock your iPhone, and try again.")};
            default:
                if (e.isConnectionLost()) {
                    qWarning("arranzo: %s", e.description().c_str());  // the library's words go to the log only
                    return {gridmoor::connectionLostMessage(e.attempts()), gridmoor::tr("Try again.")};
                }
                return {e.description(), std::nullopt};
        }
    } catch (...) {
        return {describe(std::current_exception()), std::nullopt};
    }
}

}  // namespace arranzo
