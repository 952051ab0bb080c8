#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/Connection.hpp"

namespace gridmoor::core {

/// The daemon's address: USBMUXD_SOCKET_ADDRESS when set ("UNIX:/path", "host:port" or
/// "[v6]:port"), else /var/run/usbmuxd. Raises an addressParse CoreError for anything else.
DaemonAddress daemonAddress();
DaemonAddress parseDaemonAddress(std::string_view text);

/// One attachment the daemon reports.
struct DeviceEntry {
    std::string udid;
    std::uint32_t deviceId = 0;
    std::string connectionType;
    bool isUsb() const { return connectionType == "USB"; }
};

/// What the computer keeps after the phone trusted it; only the parts the client needs.
struct PairRecord {
    std::string hostId, systemBuid;
    std::string hostCertificate, hostPrivateKey;  // PEM
    std::optional<Bytes> escrowBag;
};

/// One request and its answer on a daemon connection: a 16-byte header of little-endian
/// words (length, version 1, type 8 = property list, tag), then an XML property list.
asio::awaitable<PlistNode> daemonExchange(Connection& daemon, PlistNode message, std::uint32_t tag);

asio::awaitable<std::vector<DeviceEntry>> listAttachments(OperationScope& scope, const DaemonAddress& address);
/// The daemon's pairing record for the phone; an unexpectedResponse CoreError when it has none.
asio::awaitable<PairRecord> readPairRecord(OperationScope& scope, const DaemonAddress& address, const std::string& udid);
/// A new daemon connection piped to a port of the phone.
asio::awaitable<std::shared_ptr<Connection>> connectToPort(OperationScope& scope, const DaemonAddress& address,
                                                           std::uint32_t deviceId, std::uint16_t port);

/// Reads the pairing record's bytes. Errors name missing fields, never their contents.
PairRecord parsePairRecord(const Bytes& bytes);

// What the daemon's answers mean, apart from the sockets, so that hostile answers can be fed
// to them directly.

/// The body length a daemon message's 16-byte header announces; raises for a length shorter
/// than the header or a body above `maxFrameSize`.
std::uint32_t daemonBodyLength(const std::uint8_t (&header)[16]);
/// The attachments of a ListDevices answer that can be reached.
std::vector<DeviceEntry> deviceEntries(plist_t answer);
/// The pairing record of a ReadPairRecord answer.
PairRecord pairRecordFromAnswer(plist_t answer);
/// Raises unless a Connect answer says the pipe to `port` is open.
void checkConnectAnswer(plist_t answer, std::uint16_t port);

}  // namespace gridmoor::core
