#include "Simulator.hpp"

#include <array>
#include <iostream>

#include "Plist.hpp"

namespace phonesim {

namespace {

constexpr std::uint32_t headerSize = 16;
constexpr std::uint32_t maxMessage = 1u << 20;  // the daemon's requests are small

std::uint32_t littleEndian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void putLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Plist result(std::uint64_t number) {
    Plist dict(plist_new_dict());
    plist_dict_set_item(dict.get(), "MessageType", plist_new_string("Result"));
    plist_dict_set_item(dict.get(), "Number", plist_new_uint(number));
    return dict;
}

}  // namespace

Simulator::Simulator(std::filesystem::path socketPath, std::vector<Phone> phones)
    : socketPath_(std::move(socketPath)), phones_(std::move(phones)) {}

Simulator::~Simulator() { stop(); }

void Simulator::start() {
    std::filesystem::remove(socketPath_);
    acceptor_.open();
    acceptor_.bind(asio::local::stream_protocol::endpoint(socketPath_.string()));
    acceptor_.listen();
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

void Simulator::stop() {
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    // Blocking calls in other threads wake only on shutdown(), not on close().
    asio::error_code ignored;
    ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
    if (acceptThread_.joinable()) acceptThread_.join();
    acceptor_.close(ignored);
    {
        const std::lock_guard lock(mutex_);
        for (int fd : openSockets_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : connections_) t.join();
    std::filesystem::remove(socketPath_, ignored);
}

void Simulator::acceptLoop() {
    for (;;) {
        asio::local::stream_protocol::socket socket(io_);
        asio::error_code error;
        acceptor_.accept(socket, error);
        if (error) return;  // closed by stop()
        const std::lock_guard lock(mutex_);
        if (stopping_) return;
        openSockets_.insert(socket.native_handle());
        connections_.emplace_back([this, s = std::move(socket)]() mutable {
            serve(s);
            // Forgotten before the socket closes, so stop() never shuts a reused descriptor.
            const std::lock_guard lock(mutex_);
            openSockets_.erase(s.native_handle());
        });
    }
}

void Simulator::serve(asio::local::stream_protocol::socket& socket) {
    // One request after another on this connection, until the client closes it.
    for (;;) {
        std::array<std::uint8_t, headerSize> header{};
        asio::error_code error;
        asio::read(socket, asio::buffer(header), error);
        if (error) return;
        const std::uint32_t length = littleEndian(header.data());
        const std::uint32_t tag = littleEndian(header.data() + 12);
        if (length < headerSize || length > maxMessage) return;
        std::vector<std::uint8_t> body(length - headerSize);
        asio::read(socket, asio::buffer(body), error);
        if (error) return;

        bool keepOpen = true;
        const std::vector<std::uint8_t> reply = answer(body, keepOpen);
        std::vector<std::uint8_t> frame;
        putLittleEndian(frame, static_cast<std::uint32_t>(headerSize + reply.size()));
        putLittleEndian(frame, 1);  // version
        putLittleEndian(frame, 8);  // property-list message
        putLittleEndian(frame, tag);
        frame.insert(frame.end(), reply.begin(), reply.end());
        asio::write(socket, asio::buffer(frame), error);
        if (error || !keepOpen) return;
    }
}

std::vector<std::uint8_t> Simulator::answer(const std::vector<std::uint8_t>& request, bool& keepOpen) {
    const Plist message = parsePlist(request);
    const std::string type = stringAt(message.get(), "MessageType").value_or("");
    const std::lock_guard lock(mutex_);

    if (type == "ListDevices") {
        Plist reply(plist_new_dict());
        plist_t list = plist_new_array();
        for (const Phone& phone : phones_) {
            plist_t properties = plist_new_dict();
            plist_dict_set_item(properties, "ConnectionSpeed", plist_new_uint(480000000));
            plist_dict_set_item(properties, "ConnectionType", plist_new_string("USB"));
            plist_dict_set_item(properties, "DeviceID", plist_new_uint(phone.deviceId));
            plist_dict_set_item(properties, "LocationID", plist_new_uint(0x14100000 + phone.deviceId));
            plist_dict_set_item(properties, "ProductID", plist_new_uint(0x12A8));
            plist_dict_set_item(properties, "SerialNumber", plist_new_string(phone.udid.c_str()));
            plist_t device = plist_new_dict();
            plist_dict_set_item(device, "DeviceID", plist_new_uint(phone.deviceId));
            plist_dict_set_item(device, "MessageType", plist_new_string("Attached"));
            plist_dict_set_item(device, "Properties", properties);
            plist_array_append_item(list, device);
        }
        plist_dict_set_item(reply.get(), "DeviceList", list);
        return toXml(reply.get());
    }
    if (type == "ReadBUID") {
        Plist reply(plist_new_dict());
        const std::string buid = phones_.empty() ? "00000000-0000-0000-0000-000000000000" : phones_.front().pairRecord.systemBuid;
        plist_dict_set_item(reply.get(), "BUID", plist_new_string(buid.c_str()));
        return toXml(reply.get());
    }
    if (type == "ReadPairRecord") {
        const std::string id = stringAt(message.get(), "PairRecordID").value_or("");
        for (const Phone& phone : phones_) {
            if (phone.udid != id) continue;
            const std::vector<std::uint8_t> record = phone.pairRecord.daemonXml();
            Plist reply(plist_new_dict());
            plist_dict_set_item(reply.get(), "PairRecordData",
                                plist_new_data(reinterpret_cast<const char*>(record.data()), record.size()));
            return toXml(reply.get());
        }
        return toXml(result(2).get());
    }
    if (type == "Connect") {
        // The phone's services (lockdown on 62078) are not served yet: every port is closed.
        keepOpen = false;
        const auto deviceId = integerAt(message.get(), "DeviceID");
        for (const Phone& phone : phones_) {
            if (deviceId && phone.deviceId == *deviceId) return toXml(result(3).get());
        }
        return toXml(result(2).get());
    }
    return toXml(result(1).get());
}

}  // namespace phonesim
