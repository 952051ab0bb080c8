/*
 * Failures of different origins end up here as one error type carrying a readable text and a
 * status code for the C interface. Exceptions caught around an operation go through classify,
 * which keeps a CoreError as it is and wraps the asio and standard ones. The text is composed once
 * at construction, while the code is derived from the kind on request.
 */
#include "error/CoreError.hpp"

#include <asio/error.hpp>
#include <asio/multiple_exceptions.hpp>
#include <asio/system_error.hpp>

#include "gridmoor_core.h"

namespace gridmoor::core {

namespace {

// Without a default case, compilers can warn when a new kind is not handled; the return after the
// switch covers values outside the enumeration.
const char* debugName(CoreError::Kind kind) {
    switch (kind) {
    case CoreError::Kind::timeout: return "Timeout";
    case CoreError::Kind::plist: return "PlistError";
    case CoreError::Kind::invalidHostId: return "InvalidHostID";
    case CoreError::Kind::deviceNotFound: return "DeviceNotFound";
    case CoreError::Kind::deviceLocked: return "DeviceLocked";
    case CoreError::Kind::unexpectedResponse: return "UnexpectedResponse";
    case CoreError::Kind::addressParse: return "AddressParse";
    case CoreError::Kind::lockdown: return "Lockdown";
    case CoreError::Kind::io: return "Io";
    case CoreError::Kind::tls: return "Tls";
    }
    return "Unknown";
}

const char* description(CoreError::Kind kind) {
    switch (kind) {
    case CoreError::Kind::timeout: return "the device did not answer within 30 seconds";
    case CoreError::Kind::plist: return "a property list could not be read or written";
    case CoreError::Kind::invalidHostId: return "the device does not trust this computer";
    case CoreError::Kind::deviceNotFound: return "no device with this udid is attached";
    case CoreError::Kind::deviceLocked: return "the device is locked";
    case CoreError::Kind::unexpectedResponse: return "unexpected response from the device";
    case CoreError::Kind::addressParse: return "USBMUXD_SOCKET_ADDRESS is not UNIX:/path or host:port";
    case CoreError::Kind::lockdown: return "the device refused the request";
    // The macro is joined to the text by literal concatenation, so it must remain a string
    // literal.
    case CoreError::Kind::io: return "the " GM_CONNECTION_LOST_TEXT;
    case CoreError::Kind::tls: return "the secure " GM_CONNECTION_LOST_TEXT;
    }
    return "";
}

}  // namespace

// A plist error with detail "no bytes to read" becomes "PlistError(no bytes to read): a property
// list could not be read or written"; without detail the parentheses are dropped. Storing the text
// lets what() return a pointer without allocating.
CoreError::CoreError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {
    text_ = debugName(kind_);
    if (!detail_.empty()) text_ += "(" + detail_ + ")";
    text_ += ": ";
    text_ += description(kind_);
}

std::int32_t CoreError::code() const {
    switch (kind_) {
    case Kind::timeout: return GM_ERR_TIMEOUT;
    case Kind::plist: return GM_ERR_PLIST;
    case Kind::invalidHostId: return GM_ERR_NOT_PAIRED;
    case Kind::deviceNotFound: return GM_ERR_NOT_FOUND;
    case Kind::deviceLocked: return GM_ERR_LOCKED;
    // Unexpected responses, address, lockdown, I/O and TLS errors share this code, so only the
    // kind or text tells them apart.
    default: return GM_ERR_OTHER;
    }
}

// The timeout is tested first because cancelled I/O surfaces as some other error, which would hide
// the real cause. Otherwise `error` must not be null, as rethrowing a null pointer is undefined.
CoreError classify(std::exception_ptr error, bool timedOut) {
    if (timedOut) return CoreError(CoreError::Kind::timeout);
    try {
        std::rethrow_exception(error);
    } catch (const CoreError& e) {
        // The copy keeps the attempt count too. This handler must precede the std::exception one,
        // which would reduce every CoreError to kind io.
        return e;
    } catch (const asio::multiple_exceptions& e) {  // both halves of a pipelined batch failed: the first says why
        return classify(e.first_exception(), timedOut);
    } catch (const asio::system_error& e) {
        if (e.code() == asio::error::eof) return CoreError(CoreError::Kind::io, "the device closed the connection");
        return CoreError(CoreError::Kind::io, e.code().message());
    } catch (const std::bad_alloc&) {
        return CoreError(CoreError::Kind::io, "out of memory");
    } catch (const std::exception& e) {
        return CoreError(CoreError::Kind::io, e.what());
    }
}

}  // namespace gridmoor::core
