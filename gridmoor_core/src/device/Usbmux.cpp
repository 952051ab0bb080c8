/*
 * Each request to the daemon runs on a connection of its own: the code opens it, builds an XML
 * property list, sends it behind a binary header and decodes the one answer that follows. The
 * coroutines do only the I/O and hand the decoded tree to plain functions that interpret it and
 * raise a CoreError when a required part is missing. Listing and pair-record reading close the
 * connection once answered, while a successful Connect returns it to the caller as the pipe to the
 * phone.
 */
#include "device/Usbmux.hpp"

#include <charconv>
#include <cstdlib>

namespace gridmoor::core {

namespace {

using asio::use_awaitable;

// The length word counts these 16 bytes too, so they are added when sending and subtracted when
// reading.
constexpr std::uint32_t headerSize = 16;

// Assembling by shifts gives the same result on any host byte order. Each byte is widened first,
// because a plain byte would promote to int and a high one shifted by 24 would not fit. The bytes
// 10 01 00 00 give 0x110, or 272.
std::uint32_t littleEndian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The dictionary takes over each node set in it, so only the root needs an owner. Callers add
// their request's own keys afterwards.
PlistNode daemonMessage(const char* type) {
    PlistNode message(plist_new_dict());
    plist_dict_set_item(message.get(), "MessageType", plist_new_string(type));
    plist_dict_set_item(message.get(), "ClientVersionString", plist_new_string("gridmoor-core 1.0"));
    plist_dict_set_item(message.get(), "ProgName", plist_new_string("gridmoor"));
    plist_dict_set_item(message.get(), "kLibUSBMuxVersion", plist_new_uint(3));
    return message;
}

// A key of another type than data counts as lacking. The error carries the key's name only, so no
// key material reaches an error text.
std::string pem(const PlistNode& record, const char* key) {
    const auto data = dataAt(record.get(), key);
    if (!data) throw CoreError(CoreError::Kind::unexpectedResponse, std::string("pairing record lacks ") + key);
    return std::string(data->begin(), data->end());
}

}  // namespace

DaemonAddress parseDaemonAddress(std::string_view text) {
    DaemonAddress address;
    address.text = std::string(text);
    const auto fail = [&] { return CoreError(CoreError::Kind::addressParse, address.text); };
    if (text.starts_with("UNIX:")) {
        address.path = std::string(text.substr(5));
        if (address.path.empty()) throw fail();
        return address;
    }
    address.isUnix = false;
    std::string_view port;
    if (text.starts_with('[')) {
        // For "[::1]:27015" this finds index 4, giving host "::1" and port text "27015". An index
        // of 1 means empty brackets, which are refused.
        const auto close = text.find("]:");
        if (close == std::string_view::npos || close == 1) throw fail();
        address.host = std::string(text.substr(1, close - 1));
        port = text.substr(close + 2);
    } else {
        const auto colon = text.rfind(':');
        if (colon == std::string_view::npos || colon == 0) throw fail();
        address.host = std::string(text.substr(0, colon));
        if (address.host.find(':') != std::string::npos) throw fail();  // an IPv6 address needs brackets
        port = text.substr(colon + 1);
    }
    // Parsing into a wider type lets 65536 be refused by the range check. Comparing the end
    // pointer refuses trailing text such as "80x", and an empty port already fails in from_chars.
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) throw fail();
    address.port = static_cast<std::uint16_t>(value);
    return address;
}

// A variable that is set but empty does not fall back to the default: it has no colon, so parsing
// raises addressParse.
DaemonAddress daemonAddress() {
    const char* configured = std::getenv("USBMUXD_SOCKET_ADDRESS");
    return parseDaemonAddress(configured ? configured : "UNIX:/var/run/usbmuxd");
}

// The next message on the connection is taken as the answer, so no other exchange may be under way
// on it. The message is taken by value, which keeps it alive across the suspensions.
asio::awaitable<PlistNode> daemonExchange(Connection& daemon, PlistNode message, std::uint32_t tag) {
    const Bytes body = plist_bytes::encodeXml(message.get());
    Bytes frame;
    frame.reserve(headerSize + body.size());
    // Each word goes out lowest byte first. A body of 300 bytes gives a length of 316, sent as 3C
    // 01 00 00.
    for (std::uint32_t word : {static_cast<std::uint32_t>(headerSize + body.size()), 1u, 8u, tag}) {
        for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    }
    frame.insert(frame.end(), body.begin(), body.end());
    co_await daemon.writeAll(frame);

    std::uint8_t header[headerSize];
    co_await daemon.readExact(header, headerSize);
    // The announced length is checked before this allocation, so the daemon cannot make it
    // arbitrarily large. A bare header gives an empty body, which decode refuses.
    Bytes answer(daemonBodyLength(header));
    co_await daemon.readExact(answer.data(), answer.size());
    co_return plist_bytes::decode(answer);
}

std::uint32_t daemonBodyLength(const std::uint8_t (&header)[16]) {
    const std::uint32_t length = littleEndian(header);
    // This must come before the subtraction below, which is unsigned: a length of 10 would wrap to
    // 4294967290.
    if (length < headerSize) throw CoreError(CoreError::Kind::unexpectedResponse, "daemon message shorter than its header");
    if (length - headerSize > maxFrameSize) {
        throw CoreError(CoreError::Kind::io, "a message of " + std::to_string(length) + " bytes exceeds the limit of 64 MiB");
    }
    return length - headerSize;
}

asio::awaitable<std::vector<DeviceEntry>> listAttachments(OperationScope& scope, const DaemonAddress& address) {
    auto daemon = co_await Connection::open(scope, address);
    const PlistNode answer = co_await daemonExchange(*daemon, daemonMessage("ListDevices"), 0);
    daemon->close();
    co_return deviceEntries(answer.get());
}

// Only a missing or mistyped list raises; an empty one gives an empty result. The nodes are
// borrowed from the answer and the entries hold copies, so the answer may be freed afterwards.
std::vector<DeviceEntry> deviceEntries(plist_t answer) {
    plist_t list = itemAt(answer, "DeviceList");
    if (!list || plist_get_node_type(list) != PLIST_ARRAY) {
        throw CoreError(CoreError::Kind::unexpectedResponse, "missing DeviceList in ListDevices response");
    }
    std::vector<DeviceEntry> entries;
    for (std::uint32_t i = 0; i < plist_array_get_size(list); ++i) {
        plist_t attachment = plist_array_get_item(list, i);
        plist_t properties = itemAt(attachment, "Properties");
        const auto deviceId = unsignedAt(attachment, "DeviceID");
        const auto udid = stringAt(properties, "SerialNumber");
        // An incomplete attachment is skipped so that it does not hide the others. The range check
        // guards the cast below, where 4294967301 would turn into 5 and could name another device.
        if (!deviceId || !udid || *deviceId > UINT32_MAX) continue;
        DeviceEntry entry{*udid, static_cast<std::uint32_t>(*deviceId), stringAt(properties, "ConnectionType").value_or("")};
        if (entry.connectionType == "Network") {
            const auto network = dataAt(properties, "NetworkAddress");
            if (!network || network->size() < 8) continue;  // cannot be reached, so not listed
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// HostID and both PEM fields are required; SystemBUID falls back to empty text and the escrow bag
// may be absent. A root that is not a dictionary is reported as lacking HostID, since the readers
// then find nothing.
PairRecord parsePairRecord(const Bytes& bytes) {
    PlistNode record;
    try {
        record = plist_bytes::decode(bytes);
    } catch (const CoreError&) {
        // Replacing decode's plist error changes the status code as well, from GM_ERR_PLIST to
        // GM_ERR_OTHER.
        throw CoreError(CoreError::Kind::unexpectedResponse, "the pairing record is not a property list");
    }
    PairRecord parsed;
    const auto hostId = stringAt(record.get(), "HostID");
    if (!hostId) throw CoreError(CoreError::Kind::unexpectedResponse, "pairing record lacks HostID");
    parsed.hostId = *hostId;
    parsed.systemBuid = stringAt(record.get(), "SystemBUID").value_or("");
    parsed.hostCertificate = pem(record, "HostCertificate");
    parsed.hostPrivateKey = pem(record, "HostPrivateKey");
    parsed.escrowBag = dataAt(record.get(), "EscrowBag");
    return parsed;
}

// The reference parameters are used after suspensions, so what they refer to must outlive the
// awaited coroutine.
asio::awaitable<PairRecord> readPairRecord(OperationScope& scope, const DaemonAddress& address, const std::string& udid) {
    auto daemon = co_await Connection::open(scope, address);
    PlistNode message = daemonMessage("ReadPairRecord");
    plist_dict_set_item(message.get(), "PairRecordID", plist_new_string(udid.c_str()));
    const PlistNode answer = co_await daemonExchange(*daemon, std::move(message), 1);
    daemon->close();
    co_return pairRecordFromAnswer(answer.get());
}

// The record is a property list serialised inside the answer's data node, hence the second
// decoding.
PairRecord pairRecordFromAnswer(plist_t answer) {
    const auto data = dataAt(answer, "PairRecordData");
    if (!data) throw CoreError(CoreError::Kind::unexpectedResponse, "no PairRecordData in ReadPairRecord response");
    return parsePairRecord(*data);
}

asio::awaitable<std::shared_ptr<Connection>> connectToPort(OperationScope& scope, const DaemonAddress& address,
                                                           std::uint32_t deviceId, std::uint16_t port) {
    auto connection = co_await Connection::open(scope, address);
    PlistNode message = daemonMessage("Connect");
    plist_dict_set_item(message.get(), "DeviceID", plist_new_uint(deviceId));
    // The daemon takes the port in network byte order, held in an integer.
    const auto swapped = static_cast<std::uint16_t>(port >> 8 | port << 8);
    // Port 62078 is 0xF27E, so the number sent is 0x7EF2, or 32498.
    plist_dict_set_item(message.get(), "PortNumber", plist_new_uint(swapped));
    const PlistNode answer = co_await daemonExchange(*connection, std::move(message), 1);
    checkConnectAnswer(answer.get(), port);
    co_return connection;
}

// Zero is the only success. Result 2 gets its own kind so that callers see GM_ERR_NOT_FOUND; the
// port serves only the error text.
void checkConnectAnswer(plist_t answer, std::uint16_t port) {
    const auto number = unsignedAt(answer, "Number");
    if (!number) throw CoreError(CoreError::Kind::unexpectedResponse, "missing Number in Connect response");
    if (*number == 2) throw CoreError(CoreError::Kind::deviceNotFound, "the daemon no longer lists the device");
    if (*number == 3) {
        throw CoreError(CoreError::Kind::io, "the device refused a connection to port " + std::to_string(port));
    }
    if (*number != 0) throw CoreError(CoreError::Kind::io, "the daemon refused to connect (result " + std::to_string(*number) + ")");
}

}  // namespace gridmoor::core
