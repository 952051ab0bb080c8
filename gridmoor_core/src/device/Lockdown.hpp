#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "device/Usbmux.hpp"

namespace gridmoor::core {

inline constexpr std::uint16_t lockdownPort = 62078;

/// A started service: where to connect, and whether it wants TLS.
struct ServiceEndpoint {
    std::uint16_t port = 0;
    bool tls = false;
};

// What lockdown's answers mean, apart from the connection, so that hostile answers can be
// fed to them directly.

/// Raises unless `answer` is a dictionary answering `request` without an "Error": "DeviceLocked"
/// and "PasswordProtected" raise as locked, "InvalidHostID" as not trusted, the rest as lockdown.
void checkLockdownAnswer(plist_t answer, const std::string& request);
/// Raises unless a StartSession answer asks for the session's TLS.
void checkSessionAnswer(plist_t answer);
/// The string "Value" of a GetValue answer for `key`.
std::string valueFromAnswer(plist_t answer, const std::string& key);
/// The port and TLS wish of a StartService answer.
ServiceEndpoint endpointFromAnswer(plist_t answer);

/// The phone's lockdown service on a connection piped to port 62078. Every request carries
/// the label "gridmoor"; every answer must echo the request's name.
class Lockdown {
public:
    explicit Lockdown(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

    /// Sends `request` (a dictionary holding at least "Request") and returns the answer.
    /// An answer carrying "Error" raises: "DeviceLocked" and "PasswordProtected" as locked,
    /// "InvalidHostID" as not trusted, anything else as a lockdown error.
    asio::awaitable<PlistNode> request(PlistNode request);

    /// StartSession with the record's HostID and SystemBUID, then TLS with its host certificate.
    asio::awaitable<void> startSession(const PairRecord& record);
    /// GetValue of a key in the default domain; the value must be a string.
    asio::awaitable<std::string> stringValue(const std::string& key);
    asio::awaitable<ServiceEndpoint> startService(const std::string& service, const PairRecord& record);

private:
    std::shared_ptr<Connection> connection_;
};

}  // namespace gridmoor::core
