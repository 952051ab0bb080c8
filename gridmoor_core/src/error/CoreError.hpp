#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace gridmoor::core {

/// Every failure of a device operation. Texts built from it never carry pairing-record
/// contents: details are our own words, socket and TLS reasons, or the phone's error names.
class CoreError : public std::exception {
public:
    enum class Kind {
        timeout,             // the operation's time limit elapsed
        plist,               // a message could not be read or written as a property list
        invalidHostId,       // the phone rejects the pairing record, or there is none
        deviceNotFound,      // the udid is not attached
        deviceLocked,        // the phone is locked
        unexpectedResponse,  // an answer that is not the one asked for
        addressParse,        // USBMUXD_SOCKET_ADDRESS cannot be understood
        lockdown,            // the phone refused a request with another error
        io,                  // the daemon cannot be reached, a connection failed or closed
        tls,                 // the secure channel could not be set up or broke
    };

    CoreError(Kind kind, std::string detail = {});

    Kind kind() const { return kind_; }
    const std::string& detail() const { return detail_; }
    /// The status code of the C interface for this failure.
    std::int32_t code() const;
    /// The last-error text: the debug form (kind, detail in parentheses), ": ", the description.
    const std::string& text() const { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }
    /// How many times the operation tried the step that failed: more than 1 when the step was
    /// cut and repeated.
    int attempts() const { return attempts_; }
    void setAttempts(int attempts) { attempts_ = attempts; }

private:
    Kind kind_;
    int attempts_ = 1;
    std::string detail_;
    std::string text_;
};

/// Any exception of an operation as a CoreError; `timedOut` turns aborted I/O into a timeout.
CoreError classify(std::exception_ptr error, bool timedOut);

}  // namespace gridmoor::core
