#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace gridmoor {

/// The one error every device operation raises: a kind and a message.
class DeviceError : public std::exception {
public:
    enum class Kind {
        invalidArgument,  ///< the device library rejected an argument (a programming error)
        deviceNotFound,   ///< no phone with that udid (unplugged between listing and opening)
        notPaired,        ///< no pairing record, or the phone does not trust this computer
        deviceLocked,     ///< the phone answered "locked"
        timeout,          ///< one operation took longer than its limit
        plist,            ///< a property list could not be read or written
        idevice,          ///< everything else: daemon unreachable, TLS, unexpected answers
    };

    DeviceError(Kind kind, std::string message, int attempts = 1);

    /// The error for a status code of the core device library, carrying the library's
    /// last-error text of the calling thread (empty when it recorded none). By code only.
    static DeviceError fromLastCoreError(std::int32_t code);
    /// The error for a status code of the core device library and its text.
    static DeviceError fromCoreError(std::int32_t code, std::string text);

    Kind kind() const { return kind_; }
    /// The phone daemon could not be reached at all: not installed, not running, or refusing.
    bool isDaemonUnreachable() const;
    /// A connection to the phone failed or closed under the operation, though the daemon answers.
    bool isConnectionLost() const;
    /// How many times the step that failed was tried: more than 1 when it was cut and repeated.
    int attempts() const { return attempts_; }
    const std::string& message() const { return message_; }
    /// The textual form: the case name and the quoted message, `notPaired("fixture")`.
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const DeviceError& a, const DeviceError& b) {
        return a.kind_ == b.kind_ && a.message_ == b.message_;
    }

private:
    Kind kind_;
    std::string message_;
    int attempts_ = 1;
    std::string description_;
};

/// What to tell a person whose phone daemon cannot be reached: what it is and how to get it.
std::string daemonUnreachableAdvice();

/// The case name of a kind: "deviceNotFound", "notPaired", ….
std::string_view kindName(DeviceError::Kind kind);

}  // namespace gridmoor
