/*
 * Answers on a Unix socket as the USB multiplexing daemon does and, once a client has connected
 * through to a phone, as that phone's lockdown and the three services it can start. An accept
 * thread gives each connection a thread of its own, which runs serve() until a successful Connect
 * passes the same socket to a lockdown or service loop. Lockdown's StartService enters a port in
 * the phone's table and a later Connect takes it out, so a client must pass through lockdown to
 * reach a service. One mutex guards the phones, the open descriptors and the random sequence; the
 * loops copy what they need under it and send or wait without it. command() changes the same
 * phones while connections run.
 */
#include "Simulator.hpp"

#include <sys/socket.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <tuple>
#include <utility>

namespace phonesim {

namespace {

// Four little-endian words: length, version, message type and tag. The length counts these 16
// bytes too, so a bare header announces 16, not 0.
constexpr std::uint32_t headerSize = 16;
// Counts the header as well. serve() sizes a buffer from the length the client sends, so this
// bound is what limits that allocation.
constexpr std::uint32_t maxDaemonMessage = 1u << 20;  // the daemon's requests are small
constexpr std::uint32_t maxPhoneMessage = 64u << 20;  // a layout being written can be large
// The one port that Connect accepts without a StartService before it.
constexpr std::uint16_t lockdownPort = 62078;
const char* const homeScreenService = "com.apple.springboardservices";
const char* const installationProxyService = "com.apple.mobile.installation_proxy";
const char* const notificationProxyService = "com.apple.mobile.notification_proxy";

// Each byte is widened to 32 bits before its shift; as a plain byte it would become a signed int,
// and a top byte of 0x80 or more would reach the sign bit. The bytes 10 01 00 00 give 0x110, which
// is 272.
std::uint32_t littleEndian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The reverse of littleEndian(), lowest byte first: 272 goes out as 10 01 00 00.
void putLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// answerDaemon() uses 0 for a connection made, 1 for a message type it does not know, 2 for no
// such phone or pair record and 3 for a port that is not open. The 64-bit parameter lets callers
// pass a plain literal; given straight to Dict::set(), an int would be ambiguous between its
// overloads.
Plist result(std::uint64_t number) { return Dict().set("MessageType", "Result").set("Number", number).release(); }

// The bundle identifier comes from the client and becomes a file name under the icons directory.
// Without a slash or a leading dot it cannot lead out of that directory: "com.example.app" passes,
// "../other" does not.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives the same empty result as an empty one, and both callers
    // send that on as empty data.
    if (!in) return {};
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file the phone's wallpaper answers are made of; a fixture need not have one.
std::filesystem::path wallpaperPath(const Phone& phone) {
    // The file chosen by command comes before the fixture's own. The result depends on a setting
    // that can change, so call this with the mutex held.
    return phone.wallpaperFile.empty() ? phone.fixture / "wallpaper.png" : phone.wallpaperFile;
}

// "4x6" → {"4", "6"}.
std::optional<std::pair<std::string, std::string>> splitAtX(const std::string& text) {
    // Splits at the first x and checks nothing else: "4x6x8" gives "4" and "6x8", and "x6" gives
    // an empty first piece. Refusing such pieces is left to the callers.
    const auto x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    return std::pair{text.substr(0, x), text.substr(x + 1)};
}

// A grid of icons, "4x6": 1 to 99 each way.
std::optional<std::pair<int, int>> gridArgument(const std::string& text) {
    const auto parts = splitAtX(text);
    // Zero is no valid count, so it doubles as the mark of a bad piece. At most two digits get
    // through, which keeps std::stoi from throwing: "99" counts, "100" gives 0 and the whole
    // argument is refused.
    const auto count = [](const std::string& piece) {
        const bool digits = !piece.empty() && piece.size() < 3 && piece.find_first_not_of("0123456789") == std::string::npos;
        return digits ? std::stoi(piece) : 0;
    };
    if (!parts || count(parts->first) == 0 || count(parts->second) == 0) return std::nullopt;
    return std::pair{count(parts->first), count(parts->second)};
}

// A screen in points, "393x852", fractions allowed.
std::optional<std::pair<double, double>> screenArgument(const std::string& text) {
    const auto parts = splitAtX(text);
    // Again zero marks a bad piece. The character check lets "1.2.3" through, but strtod stops at
    // the second point, so the end pointer is not at the terminator and the piece is refused; a
    // lone "." fails the same way.
    const auto size = [](const std::string& piece) {
        if (piece.empty() || piece.size() > 8 || piece.find_first_not_of("0123456789.") != std::string::npos) return 0.0;
        char* end = nullptr;
        const double value = std::strtod(piece.c_str(), &end);
        return *end == '\0' ? value : 0.0;
    };
    if (!parts || !(size(parts->first) > 0) || !(size(parts->second) > 0)) return std::nullopt;
    return std::pair{size(parts->first), size(parts->second)};
}

// A probability, "0.05": digits with at most one point, from 0 to 1.
std::optional<double> rateArgument(const std::string& text) {
    // The character check comes first because from_chars would also take a minus sign, an
    // exponent, "inf" and "nan".
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    double value = 0;
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end must be reached as well: "0.5.1" parses as 0.5 without an error and stops before
    // ".1".
    if (fault != std::errc() || end != text.data() + text.size() || value < 0 || value > 1) return std::nullopt;
    return value;
}

// A seed: an unsigned 64-bit integer in decimal.
std::optional<std::uint64_t> seedArgument(const std::string& text) {
    std::uint64_t value = 0;
    // For an unsigned type from_chars accepts no sign and reports overflow, so "-1" and
    // 18446744073709551616, one past the largest value, both come back as faults instead of
    // wrapping round.
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || fault != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Counts up instead of drawing at random, so the first session of a process ends in 000000000001
// and the next in 000000000002. The counter is atomic and shared by all simulators in the process.
// The text is 36 characters and a terminator, within the 40 reserved.
std::string newUuid() {
    static std::atomic<std::uint32_t> counter{0};
    char text[40];
    std::snprintf(text, sizeof text, "5E5510A0-0000-4000-8000-%012X", counter.fetch_add(1) + 1);
    return text;
}

}  // namespace

Simulator::Simulator(std::filesystem::path socketPath, std::vector<Phone> phones, Options options)
    : socketPath_(std::move(socketPath)), phones_(std::move(phones)), options_(std::move(options)) {}

// The accept and connection threads use this object through a captured pointer, so they have to be
// joined before its members are destroyed.
Simulator::~Simulator() { stop(); }

void Simulator::start() {
    // A socket file left by an earlier run would make the bind below fail, since binding does not
    // replace an existing path.
    std::filesystem::remove(socketPath_);
    acceptor_.open();
    acceptor_.bind(asio::local::stream_protocol::endpoint(socketPath_.string()));
    // Listening begins before the thread exists, so a client may connect as soon as start()
    // returns; it waits in the queue until acceptLoop() takes it.
    acceptor_.listen();
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

// The order matters: set the flag, wake and join the accept thread so that no connection can be
// added, then shut the open sockets and join their threads. Joining the connections first would
// miss one accepted in between.
void Simulator::stop() {
    {
        const std::lock_guard lock(mutex_);
        // The destructor calls this again after an explicit stop(); the second call must not touch
        // what the first has taken down.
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
        // Shut down, not closed: this wakes a thread blocked on the descriptor, while closing it
        // stays with that thread.
        for (int fd : openSockets_) ::shutdown(fd, SHUT_RDWR);
    }
    // Joined without the mutex, because each connection thread takes it on its way out to forget
    // its descriptor. Holding it here would deadlock.
    for (auto& c : connections_) c.thread.join();
    connections_.clear();
    std::filesystem::remove(socketPath_, ignored);
}

void Simulator::acceptLoop() {
    for (;;) {
        asio::local::stream_protocol::socket socket(io_);
        asio::error_code error;
        acceptor_.accept(socket, error);
        if (error) return;  // closed by stop()
        // The asio socket gives up the descriptor and no longer closes it, so from here on each
        // path has to see to that itself.
        const int fd = socket.release();
        const std::lock_guard lock(mutex_);
        // stop() may have set the flag after the accept returned and before the mutex was taken.
        // This descriptor is not in openSockets_ yet, so nobody else would wake or close it.
        if (stopping_) {
            ::close(fd);
            return;
        }
        // Threads of connections that ended are joined here, so a long demo does not pile them up.
        for (auto it = connections_.begin(); it != connections_.end();) {
            // The flag is set as the thread's last step, after it has released the mutex and
            // destroyed its channel. Joining here with the mutex held therefore waits for a thread
            // that needs nothing more from it.
            if (it->done->load()) {
                it->thread.join();
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
        openSockets_.insert(fd);
        // Shared by the thread and its entry in connections_, so the thread can set it without a
        // reference to the entry, whatever happens to the container meanwhile.
        auto done = std::make_shared<std::atomic<bool>>(false);
        connections_.push_back({std::thread([this, fd, done] {
                                    {
                                        Channel channel(fd);
                                        serve(channel);
                                        // Forgotten before the socket closes, so nobody shuts a reused descriptor.
                                        const std::lock_guard lock(mutex_);
                                        openSockets_.erase(fd);
                                        // The thread does not know which phone a Connect chose, if
                                        // any, so the descriptor is erased from all of them;
                                        // erasing one that is absent does nothing.
                                        for (Phone& phone : phones_) phone.connections.erase(fd);
                                    }
                                    done->store(true);
                                }),
                                done});
    }
}

void Simulator::serve(Channel& channel) {
    // One daemon request after another, until the client closes or a Connect hands the
    // socket over to a phone.
    for (;;) {
        std::array<std::uint8_t, headerSize> header{};
        if (!channel.readExact(header.data(), header.size())) return;
        const std::uint32_t length = littleEndian(header.data());
        // Sent back unchanged in the reply, which lets the client match it to its request.
        const std::uint32_t tag = littleEndian(header.data() + 12);
        // Checked before the subtraction below: a length under 16 would wrap round to nearly 4
        // GiB. A length of 272 leaves a body of 256 bytes, and exactly 16 leaves an empty one.
        if (length < headerSize || length > maxDaemonMessage) return;
        std::vector<std::uint8_t> body(length - headerSize);
        if (!channel.readExact(body.data(), body.size())) return;

        const Plist message = parsePlist(body);
        int handOver = 0;  // 1: lockdown, 2: a started service
        std::size_t phoneIndex = 0;
        std::uint16_t port = 0;
        Service service = Service::homeScreen;
        // A body that is no property list arrives there as null, has no message type and is
        // answered with result 1. handOver stays 0 unless a Connect succeeds.
        const std::vector<std::uint8_t> reply = answerDaemon(message.get(), channel, handOver, phoneIndex, port, service);
        std::vector<std::uint8_t> frame;
        putLittleEndian(frame, static_cast<std::uint32_t>(headerSize + reply.size()));
        putLittleEndian(frame, 1);  // version
        putLittleEndian(frame, 8);  // property-list message
        putLittleEndian(frame, tag);
        frame.insert(frame.end(), reply.begin(), reply.end());
        // The reply to Connect has to leave before the hand-over, because the bytes after it on
        // this socket belong to the phone's protocol and no longer carry this header.
        if (!channel.writeAll(frame.data(), frame.size())) return;
        if (handOver == 1) return serveLockdown(channel, phoneIndex);
        // A refused Connect comes here too, so the client may try again on the same socket.
        if (handOver != 2) continue;
        switch (service) {
        case Service::homeScreen: return serveHomeScreen(channel, phoneIndex);
        case Service::installationProxy: return serveInstallationProxy(channel, phoneIndex);
        case Service::notificationProxy: return serveNotificationProxy(channel, phoneIndex);
        }
        return;
    }
}

// Works out the reply and, for a Connect, tells serve() through the reference parameters where the
// socket goes next. The mutex is held throughout, so finding the phone, using up the port and
// recording the connection are one step to unplug() and other connections.
std::vector<std::uint8_t> Simulator::answerDaemon(plist_t message, Channel& channel, int& handOver, std::size_t& phoneIndex,
                                                  std::uint16_t& port, Service& service) {
    const std::string type = stringAt(message, "MessageType").value_or("");
    const std::lock_guard lock(mutex_);

    if (type == "ListDevices") {
        plist_t list = plist_new_array();
        for (const Phone& phone : phones_) {
            if (!phone.plugged) continue;
            Dict properties;
            properties.set("ConnectionSpeed", std::uint64_t{480000000})
                .set("ConnectionType", "USB")
                .set("DeviceID", std::uint64_t{phone.deviceId})
                .set("LocationID", std::uint64_t{0x14100000u + phone.deviceId})
                .set("ProductID", std::uint64_t{0x12A8})
                .set("SerialNumber", phone.udid);
            Dict device;
            // The first release() takes the node out of the Dict and the second out of its owning
            // handle. The parent then owns it and frees it, so nothing here may free it again.
            device.set("DeviceID", std::uint64_t{phone.deviceId})
                .set("MessageType", "Attached")
                .set("Properties", properties.release().release());
            plist_array_append_item(list, device.release().release());
        }
        return toXml(Dict().set("DeviceList", list).get());
    }
    if (type == "ReadBUID") {
        // One daemon speaks for all the phones, so the first phone's record supplies the
        // identifier, even if another phone's record holds a different one.
        const std::string buid = phones_.empty() ? "00000000-0000-0000-0000-000000000000" : phones_.front().pairRecord.systemBuid;
        return toXml(Dict().set("BUID", buid).get());
    }
    if (type == "ReadPairRecord") {
        const std::string id = stringAt(message, "PairRecordID").value_or("");
        for (const Phone& phone : phones_) {
            // An untrusted phone looks like one without a record. A phone that merely rejects the
            // host still hands its record out, and the refusal comes later from lockdown.
            if (phone.udid != id || phone.trust == Trust::noPairRecord) continue;
            return toXml(Dict().setData("PairRecordData", phone.pairRecord.daemonXml()).get());
        }
        return toXml(result(2).get());
    }
    if (type == "Connect") {
        const auto deviceId = integerAt(message, "DeviceID");
        // Port 62078 is 0xF27E, so a client sends 0x7EF2, which is 32498, and swapping the two
        // bytes below restores it. A missing port counts as 0.
        const auto swapped = integerAt(message, "PortNumber").value_or(0);
        // The port arrives in network byte order, held in an integer.
        port = static_cast<std::uint16_t>((swapped & 0xFF) << 8 | (swapped >> 8 & 0xFF));
        for (std::size_t i = 0; i < phones_.size(); ++i) {
            Phone& phone = phones_[i];
            // A missing DeviceID, an unknown one and an unplugged phone all fall through to result
            // 2.
            if (!deviceId || phone.deviceId != *deviceId || !phone.plugged) continue;
            if (port == lockdownPort) {
                handOver = 1;
            } else if (const auto started = phone.servicePorts.find(port); started != phone.servicePorts.end()) {
                // A started port is good for one connection: it is erased once used, and a second
                // Connect to it gets result 3. The kind is copied first because erasing
                // invalidates the iterator.
                service = started->second;
                phone.servicePorts.erase(started);
                handOver = 2;
            } else {
                return toXml(result(3).get());
            }
            phoneIndex = i;
            // Recorded under the same lock as the plugged check, so an unplug that comes later
            // finds this socket and shuts it.
            phone.connections.insert(channel.fd());
            return toXml(result(0).get());
        }
        return toXml(result(2).get());
    }
    return toXml(result(1).get());
}

// Lockdown answers in XML; the home-screen service in binary, as a phone does, which is the
// only form that keeps the fractions of a second in the layout's dates.
std::vector<std::uint8_t> Simulator::encode(plist_t node, bool service) const {
    return service && !options_.xmlService ? toBinary(node) : toXml(node);
}

// A false return means the caller must end the connection. A stalled answer returns true, so the
// loop goes on reading as if it had replied. A fault passed in `once` replaces the phone's
// standing fault for this answer and leaves that setting alone.
bool Simulator::sendAnswer(Channel& channel, std::size_t phoneIndex, const std::vector<std::uint8_t>& body, bool service,
                           std::optional<Fault> once) {
    Fault fault;
    int delay;
    {
        const std::lock_guard lock(mutex_);
        const Phone& phone = phones_[phoneIndex];
        fault = once.value_or(service ? phone.serviceFault : phone.lockdownFault);
        delay = phone.slowMilliseconds;
    }
    // Slept without the mutex, so that other connections and the command line are not held up by a
    // slow phone.
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    switch (fault) {
    case Fault::none: return writeFrame(channel, body);
    case Fault::stall: return true;  // the request is taken and never answered
    case Fault::drop: {
        std::vector<std::uint8_t> half;
        const auto length = static_cast<std::uint32_t>(body.size());
        // The phone's frames carry their length with the highest byte first, unlike the daemon's.
        // The full length is announced and half the body follows: for 300 bytes, 00 00 01 2C and
        // then 150 bytes, so the client is left waiting when the connection ends.
        for (int i = 0; i < 4; ++i) half.push_back(static_cast<std::uint8_t>(length >> (24 - 8 * i)));
        half.insert(half.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(body.size() / 2));
        channel.writeAll(half.data(), half.size());
        return false;
    }
    case Fault::garbage: {
        static constexpr char text[] = "\0\xFFthis is not a property list\x01\x02";
        // Built with an explicit size because the text begins with a NUL, where a C string would
        // end; the one subtracted is the literal's own terminator. It is sent in a well-formed
        // frame, so just the contents fail to parse.
        static const std::string junk(text, sizeof text - 1);
        return writeFrame(channel, std::vector<std::uint8_t>(junk.begin(), junk.end()));
    }
    case Fault::oversize: {
        // Announces 0x80000000 bytes, 2147483648, which is negative when read as a signed 32-bit
        // number, and sends eight. The connection stays open, so a client that believes the length
        // keeps waiting.
        const std::uint8_t frame[] = {0x80, 0, 0, 0, 'b', 'p', 'l', 'i', 's', 't', '0', '0'};
        return channel.writeAll(frame, sizeof frame);
    }
    }
    return false;
}

// Decides whether the cable fails on this request. All phones draw from one sequence, in the order
// their requests arrive, so a seed repeats the same cuts when the requests come in the same order.
Simulator::Cut Simulator::drawCut(std::size_t phoneIndex, bool write) {
    const std::lock_guard lock(mutex_);
    Phone& phone = phones_[phoneIndex];
    if (phone.dropRate <= 0) return Cut::none;  // no draw: the sequence stays where it was
    // The top 53 bits as a fraction, the same with every standard library, unlike the
    // distributions, so that a seed cuts the same requests wherever the tests run.
    if (static_cast<double>(random_() >> 11) * 0x1.0p-53 >= phone.dropRate) return Cut::none;
    // The fraction is below 1, so a rate of 1 cuts each request, while 0.05 cuts those that draw
    // less than 0.05.
    ++phone.cuts;
    if (!write) return Cut::before;
    // A second number is drawn just for a write that is being cut; its top bit says whether the
    // write reached the phone first. Reads have no such difference to make and leave the sequence
    // one step further, not two.
    return random_() >> 63 ? Cut::after : Cut::before;
}

// Runs one lockdown connection. The session flag belongs to the connection, so a new one must
// start its own session before it can ask for a service.
void Simulator::serveLockdown(Channel& channel, std::size_t phoneIndex) {
    bool session = false;
    std::shared_ptr<TlsContext> tls;
    {
        const std::lock_guard lock(mutex_);
        // Copying the shared pointer keeps the TLS context alive for this connection and lets the
        // handshake run without the mutex.
        tls = phones_[phoneIndex].tls;
    }
    std::vector<std::uint8_t> body;
    while (readFrame(channel, body, maxPhoneMessage)) {
        if (drawCut(phoneIndex, false) != Cut::none) return;  // the cable gave out: no answer, no connection
        const Plist request = parsePlist(body);
        if (!request || plist_get_node_type(request.get()) != PLIST_DICT) return;  // a phone hangs up on nonsense
        bool startTls = false, endTls = false, close = false;
        const Plist answer = answerLockdown(request.get(), phoneIndex, session, startTls, endTls, close);
        // A Goodbye is answered before the connection closes, so `close` is looked at after
        // sending.
        if (!sendAnswer(channel, phoneIndex, encode(answer.get(), false), false) || close) return;
        // TLS changes over after the answer: the reply to StartSession still goes in clear and the
        // one to StopSession still goes encrypted. Switching earlier would put the reply in a form
        // the client is not yet reading.
        if (startTls && !channel.startTls(tls->get())) return;
        if (endTls && !channel.endTls()) return;
    }
}

// Builds the answer and updates the phone's state under the mutex, but does no input or output
// itself. What has to happen on the channel is passed back through the flags, for serveLockdown()
// to act on once the answer is sent.
Plist Simulator::answerLockdown(plist_t request, std::size_t phoneIndex, bool& session, bool& startTls, bool& endTls, bool& close) {
    const std::string kind = stringAt(request, "Request").value_or("");
    Dict answer;
    answer.set("Request", kind);
    // Keeps the fields set so far, such as Request and Key, and adds the error. It moves the node
    // out of `answer`, so a caller has to return its result at once.
    const auto fail = [&answer](const std::string& error) {
        answer.set("Error", error);
        return answer.release();
    };

    const std::lock_guard lock(mutex_);
    Phone& phone = phones_[phoneIndex];
    // Both a missing pair record and a rejected host count as unknown here.
    const bool hostKnown = phone.trust == Trust::trusted;

    if (kind == "QueryType") return answer.set("Type", "com.apple.mobile.lockdown").release();
    if (kind == "GetValue") {
        // Answered without a session and on a locked phone too; of the values, PasswordProtected
        // is the one that follows the lock.
        Dict values;
        values.set("DeviceName", phone.name)
            .set("ProductVersion", phone.productVersion)
            .set("UniqueDeviceID", phone.udid)
            .set("ProductType", phone.productType)
            .set("BuildVersion", phone.buildVersion)
            .set("DeviceClass", phone.deviceClass == DeviceClass::iPad ? "iPad" : "iPhone")
            .set("HardwareModel", "D63AP")
            .set("CPUArchitecture", "arm64e")
            .set("ActivationState", "Activated")
            .set("PasswordProtected", !phone.lockError.empty())
            .set("WiFiAddress", phone.pairRecord.wifiMacAddress);
        if (const auto domain = stringAt(request, "Domain")) {
            answer.set("Domain", *domain);
            return fail("MissingValue");  // only the default domain is simulated
        }
        const auto key = stringAt(request, "Key");
        // Without a Key the whole dictionary is the value.
        if (!key) return answer.set("Value", values.release().release()).release();
        answer.set("Key", *key);
        plist_t value = itemAt(values.get(), key->c_str());
        if (!value) return fail("MissingValue");
        // Copied because `values` still owns the original and frees it on return.
        return answer.set("Value", plist_copy(value)).release();
    }
    if (kind == "ValidatePair") {
        const auto hostId = stringAt(itemAt(request, "PairRecord"), "HostID");
        // An absent HostID is an empty optional, which never equals a string, so it is refused
        // like a wrong one.
        if (!hostKnown || hostId != phone.pairRecord.hostId) return fail("InvalidHostID");
        return answer.release();
    }
    if (kind == "Pair") return fail("PairingDialogResponsePending");  // nobody is there to tap Trust
    if (kind == "StartSession") {
        if (session) return fail("SessionActive");
        if (!hostKnown || stringAt(request, "HostID") != phone.pairRecord.hostId) return fail("InvalidHostID");
        // The stored text is itself the error sent, so an empty one means unlocked. The host is
        // checked first: an unknown host hears InvalidHostID even from a locked phone.
        if (!phone.lockError.empty()) return fail(phone.lockError);
        session = startTls = true;
        ++phone.sessions;
        // The identifier is for the client's use; it is not kept, and StopSession does not ask for
        // it.
        return answer.set("SessionID", newUuid()).set("EnableSessionSSL", true).release();
    }
    if (kind == "StopSession") {
        if (!session) return fail("SessionInactive");
        session = false;
        endTls = true;
        return answer.release();
    }
    if (kind == "StartService") {
        if (!session) return fail("SessionInactive");
        // Asked again here because the phone may have been locked after the session started.
        if (!phone.lockError.empty()) return fail(phone.lockError);
        const std::string service = stringAt(request, "Service").value_or("");
        answer.set("Service", service);
        // Hides the request's `kind` for the rest of this block; from here the name means the
        // service to start.
        Service kind;
        if (service == homeScreenService) {
            kind = Service::homeScreen;
        } else if (service == installationProxyService) {
            kind = Service::installationProxy;
        } else if (service == notificationProxyService) {
            kind = Service::notificationProxy;
        } else {
            return fail("InvalidService");
        }
        // The counter is common to all phones. It hands out 65000 and then goes back to 49152.
        const std::uint16_t port = nextPort_;
        nextPort_ = nextPort_ >= 65000 ? 49152 : static_cast<std::uint16_t>(nextPort_ + 1);
        // The port waits in the table until a Connect uses it or the phone is unplugged.
        phone.servicePorts.emplace(port, kind);
        ++phone.services;
        // The client learns here whether to begin TLS on the new connection. The service loops
        // read the same option, so both ends agree.
        return answer.set("Port", std::uint64_t{port}).set("EnableServiceSSL", options_.serviceSsl).release();
    }
    if (kind == "Goodbye") {
        close = true;
        return answer.set("Result", "Success").release();
    }
    return fail("InvalidRequest");
}

// Serves the layout, icons, metrics and wallpaper over one connection. Each request either fills
// `answer` or `encoded` and goes on to the send at the end, or leaves the loop or starts its next
// round because a phone would stay silent.
void Simulator::serveHomeScreen(Channel& channel, std::size_t phoneIndex) {
    std::shared_ptr<TlsContext> tls;
    std::filesystem::path icons;
    {
        const std::lock_guard lock(mutex_);
        tls = phones_[phoneIndex].tls;
        icons = phones_[phoneIndex].fixture / "icons";
    }
    // TLS starts before the first frame, with no request for it, unlike lockdown where
    // StartSession comes first.
    if (options_.serviceSsl && !channel.startTls(tls->get())) return;
    std::vector<std::uint8_t> body;
    // Read afresh for each request, so a changed limit reaches connections already open at their
    // next wait. Zero means no limit. The command takes at most 999999 seconds, which as
    // milliseconds still fits an int.
    const auto idleLimit = [this, phoneIndex] {
        const std::lock_guard lock(mutex_);
        return phones_[phoneIndex].idleCloseSeconds;
    };
    for (;;) {
        // A phone hangs up a service connection left idle for a while.
        if (const int idle = idleLimit(); idle > 0 && !channel.waitReadable(idle * 1000)) return;
        if (!readFrame(channel, body, maxPhoneMessage)) return;
        const Plist request = parsePlist(body);
        if (!request || plist_get_node_type(request.get()) != PLIST_DICT) return;
        const std::string command = stringAt(request.get(), "command").value_or("");
        // The cable gives out: the request goes unanswered and the connection with it. A write
        // may have reached the phone first, which the client cannot tell apart.
        const Cut cut = drawCut(phoneIndex, command == "setIconState");
        if (cut == Cut::before) return;
        Plist answer;
        // Points to bytes that do not change, so a kept answer can be sent without the mutex even
        // if the phone's copy is replaced meanwhile.
        std::shared_ptr<const std::vector<std::uint8_t>> encoded;  // an answer made before
        std::optional<Fault> once;
        if (command == "getIconState") {
            const std::lock_guard lock(mutex_);
            // The layout is brought up to the present before it is read, and saved if that changed
            // it. Skipping this could show a client a state the phone should already have left
            // behind.
            if (catchUp(phones_[phoneIndex], std::chrono::steady_clock::now())) persist(phones_[phoneIndex]);
            ++phones_[phoneIndex].reads;
            phones_[phoneIndex].lastFormatVersion = stringAt(request.get(), "formatVersion").value_or("none");
            // A copy, so that encoding and sending can go on without the mutex while the layout
            // changes.
            answer.reset(plist_copy(phones_[phoneIndex].layout.get()));
        } else if (command == "getIconPNGData") {
            const std::string bundleId = stringAt(request.get(), "bundleId").value_or("");
            {
                const std::lock_guard lock(mutex_);
                Phone& phone = phones_[phoneIndex];
                ++phone.icons;
                // With a count of 2 the first two icons are answered and the count goes 2, 1, 0;
                // the third finds 0, takes the fault and leaves -1, which means off. The fault
                // strikes once and applies to kept answers too.
                if (phone.iconFaultAfter == 0) once = phone.iconFault;
                if (phone.iconFaultAfter >= 0) --phone.iconFaultAfter;
                if (const auto known = phone.iconAnswers.find(bundleId); known != phone.iconAnswers.end()) encoded = known->second;
            }
            // The file is read without the mutex, so two connections may both read it. emplace()
            // keeps the first answer stored, and each connection sends the one it made.
            if (!encoded) {
                // An app without an icon file gets empty data, as the phone does for one it cannot draw.
                const std::vector<std::uint8_t> png = isPlainFileName(bundleId) ? readBytes(icons / (bundleId + ".png"))
                                                                                : std::vector<std::uint8_t>{};
                encoded = std::make_shared<const std::vector<std::uint8_t>>(encode(Dict().setData("pngData", png).get(), true));
                const std::lock_guard lock(mutex_);
                phones_[phoneIndex].iconAnswers.emplace(bundleId, encoded);
            }
        } else if (command == "setIconState") {
            plist_t state = itemAt(request.get(), "iconState");
            // A state that is no array is passed over without a sign to the client, which gets no
            // answer to a good write either.
            if (state && plist_get_node_type(state) == PLIST_ARRAY) {
                const std::lock_guard lock(mutex_);
                Phone& phone = phones_[phoneIndex];
                ++phone.writes;
                // Copied because the request that owns this node is freed at the end of the round.
                receiveWrite(phone, Plist(plist_copy(state)), std::chrono::steady_clock::now());
                // This sets the standing fault, not a single one: later home-screen answers are
                // cut in half until "heal", on new connections as well.
                if (phone.dropAfterWrite) phone.serviceFault = Fault::drop;
                persist(phone);
            }
            // The write has been taken and saved by now; just the connection is lost.
            if (cut == Cut::after) return;
            continue;  // the phone never answers a write
        } else if (command == "getHomeScreenIconMetrics") {
            const std::lock_guard lock(mutex_);
            Phone& phone = phones_[phoneIndex];
            // Counted before the refusal, so the statistics show that a client asked even when the
            // phone hangs up.
            ++phone.metricsAsked;
            if (!phone.answersMetrics) return;  // an older phone hangs up on it, as on any command it does not know
            answer = metricsAnswer(phone.metrics);
        } else if (command == "getWallpaperPreviewImage" || command == "getHomeScreenWallpaperPNGData") {
            const bool preview = command == "getWallpaperPreviewImage";
            std::filesystem::path file;
            {
                const std::lock_guard lock(mutex_);
                Phone& phone = phones_[phoneIndex];
                ++phone.wallpapers;
                const WallpaperRequests mode = phone.wallpaperRequests;
                const bool known = mode == WallpaperRequests::both ||
                                   mode == (preview ? WallpaperRequests::preview : WallpaperRequests::legacy);
                // A system that lacks the request hangs up on it, as on any command it does not know;
                // so does one asked for a preview of no wallpaper. Any named one is the same picture here.
                if (!known || (preview && !stringAt(request.get(), "wallpaperName"))) return;
                encoded = phone.wallpaperAnswer;
                // Taken together with the kept answer, so that it can be compared below with the
                // choice in force once the file has been read.
                file = wallpaperPath(phone);
            }
            if (!encoded) {
                // Without a file, empty data, as for an icon the phone cannot draw.
                encoded = std::make_shared<const std::vector<std::uint8_t>>(encode(Dict().setData("pngData", readBytes(file)).get(), true));
                const std::lock_guard lock(mutex_);
                Phone& phone = phones_[phoneIndex];
                // Kept only if no other file was chosen while this one was read.
                if (wallpaperPath(phone) == file) phone.wallpaperAnswer = encoded;
            }
        } else if (command == "getInterfaceOrientation") {
            answer = Dict().set("interfaceOrientation", std::uint64_t{1}).release();
        } else {
            return;  // a phone sends nothing for a command it does not know, and hangs up
        }
        // The icon and wallpaper requests leave their answer in `encoded`, the others that get
        // this far in `answer`. `once` is set by the icon request alone.
        if (!sendAnswer(channel, phoneIndex, encoded ? *encoded : encode(answer.get(), true), true, once)) return;
    }
}

namespace {

// One app as a Browse lists it: the attributes asked for (all when none are named).
plist_t browseEntry(const InstalledEntry& app, plist_t wanted) {
    Dict entry;
    entry.set("CFBundleIdentifier", app.bundleId)
        .set("CFBundleDisplayName", app.name)
        .set("CFBundleName", app.name)
        .set("CFBundleVersion", app.version.empty() ? std::string("1") : app.version)
        .set("ApplicationType", app.system ? "System" : "User");
    // An app without a version lacks this field, though CFBundleVersion above still says "1".
    if (!app.version.empty()) entry.set("CFBundleShortVersionString", app.version);
    if (app.hidden) {
        plist_t tags = plist_new_array();
        plist_array_append_item(tags, plist_new_string("hidden"));
        entry.set("SBAppTags", tags);
    }
    // Without a list of attributes the entry goes out whole, while an empty list selects nothing
    // and gives an empty dictionary.
    if (!wanted || plist_get_node_type(wanted) != PLIST_ARRAY) return entry.release().release();
    Dict chosen;
    for (std::uint32_t i = 0; i < plist_array_get_size(wanted); ++i) {
        plist_t key = plist_array_get_item(wanted, i);
        if (plist_get_node_type(key) != PLIST_STRING) continue;
        const std::string name = plist_get_string_ptr(key, nullptr);
        // A name the entry does not have is skipped without an error. The value is copied because
        // `entry` frees its own on return.
        if (plist_t value = itemAt(entry.get(), name.c_str())) chosen.set(name.c_str(), plist_copy(value));
    }
    return chosen.release().release();
}

}  // namespace

// Answers Browse requests in batches. Frames are written directly and always in XML, so the stall,
// drop, slow and drop-rate settings do not reach this service; it has browseFault for its
// failures.
void Simulator::serveInstallationProxy(Channel& channel, std::size_t phoneIndex) {
    std::shared_ptr<TlsContext> tls;
    {
        const std::lock_guard lock(mutex_);
        tls = phones_[phoneIndex].tls;
    }
    if (options_.serviceSsl && !channel.startTls(tls->get())) return;
    std::vector<std::uint8_t> body;
    while (readFrame(channel, body, maxPhoneMessage)) {
        const Plist request = parsePlist(body);
        if (!request || plist_get_node_type(request.get()) != PLIST_DICT) return;
        if (stringAt(request.get(), "Command") != "Browse") {
            // The connection stays open after an unknown command, where the home-screen service
            // hangs up.
            if (!writeFrame(channel, toXml(Dict().set("Error", "UnknownCommand").get()))) return;
            continue;
        }
        // Points into the request. When the options are missing this is null, and the readers
        // below then give type "Any" and all attributes.
        plist_t options = itemAt(request.get(), "ClientOptions");
        const std::string type = stringAt(options, "ApplicationType").value_or("Any");
        plist_t wanted = itemAt(options, "ReturnAttributes");
        std::vector<InstalledEntry> apps;
        BrowseFault fault;
        std::size_t batch;
        {
            const std::lock_guard lock(mutex_);
            Phone& phone = phones_[phoneIndex];
            ++phone.browses;
            for (InstalledEntry& app : installedApps(phone)) {
                // "System" picks system apps, "Any" takes all, and any other word acts as "User"
                // does, because it is compared with "System" alone.
                if (type == "Any" || (type == "System") == app.system) apps.push_back(std::move(app));
            }
            fault = phone.browseFault;
            // Held to at least 1, since a batch of 0 would keep the loop below from advancing.
            batch = static_cast<std::size_t>(std::max(1, phone.browseBatch));
        }
        if (fault == BrowseFault::error) {
            if (!writeFrame(channel, toXml(Dict().set("Error", "APIInternalError").set("ErrorDescription", "Browse failed").get()))) return;
            continue;
        }
        if (fault == BrowseFault::flood) {
            // Made-up apps, batch after batch, until the client hangs up.
            for (std::uint64_t n = 0;; ++n) {
                plist_t list = plist_new_array();
                for (int i = 0; i < 500; ++i) {
                    // Numbers run on from batch to batch and do not repeat: batch 2, item 7 is
                    // com.flood.app1007.
                    const std::string id = "com.flood.app" + std::to_string(n * 500 + static_cast<std::uint64_t>(i));
                    plist_array_append_item(list, browseEntry({id, id, "1.0", false, false}, wanted));
                }
                Dict answer;
                answer.set("Status", "BrowsingApplications").set("CurrentList", list);
                if (!writeFrame(channel, toXml(answer.get()))) return;
            }
        }
        // With 45 apps and a batch of 20 the frames start at 0, 20 and 40 and hold 20, 20 and 5.
        // With no apps the loop is skipped and Complete is sent alone.
        for (std::size_t first = 0; first < apps.size(); first += batch) {
            const std::size_t count = std::min(batch, apps.size() - first);
            plist_t list = plist_new_array();
            for (std::size_t i = first; i < first + count; ++i) plist_array_append_item(list, browseEntry(apps[i], wanted));
            Dict answer;
            answer.set("Status", "BrowsingApplications")
                .set("CurrentIndex", std::uint64_t{first})
                .set("CurrentAmount", std::uint64_t{count})
                .set("Total", std::uint64_t{apps.size()})
                .set("CurrentList", list);
            if (!writeFrame(channel, toXml(answer.get()))) return;
            // One batch has gone out by now, so the client sees a list that began and then fell
            // silent.
            if (fault == BrowseFault::stall) break;
        }
        if (fault == BrowseFault::stall) continue;  // the rest never comes; the next read waits for the client to go
        if (!writeFrame(channel, toXml(Dict().set("Status", "Complete").get()))) return;
    }
}

// Observations are taken and never answered: nothing is installed while a client listens.
void Simulator::serveNotificationProxy(Channel& channel, std::size_t phoneIndex) {
    std::shared_ptr<TlsContext> tls;
    {
        const std::lock_guard lock(mutex_);
        tls = phones_[phoneIndex].tls;
    }
    if (options_.serviceSsl && !channel.startTls(tls->get())) return;
    std::vector<std::uint8_t> body;
    while (readFrame(channel, body, maxPhoneMessage)) {
        const Plist request = parsePlist(body);
        if (!request || plist_get_node_type(request.get()) != PLIST_DICT) return;
        if (stringAt(request.get(), "Command") == "Shutdown") {
            // The result is not looked at, because the connection ends here whether or not the
            // farewell arrives.
            writeFrame(channel, toXml(Dict().set("Command", "ProxyDeath").get()));
            return;
        }
    }
}

// Callers hold the mutex, so the layout cannot change while it is written. Failures are reported
// and stop here; an exception leaving a connection thread would end the whole process.
void Simulator::persist(Phone& phone) {
    if (!options_.persist) return;
    try {
        persistLayout(persistedLayoutPath(options_.stateDirectory, phone.udid), phone.layout.get());
    } catch (const std::exception& e) {
        std::cerr << "arranzo-phone-sim: " << e.what() << std::endl;  // the phone itself still has it
    }
}

// Call with the mutex held. Clearing the ports makes a client start its services again after a
// replug. The sockets are shut and not closed, because each connection's thread closes its own and
// removes it from the set.
void Simulator::unplug(Phone& phone) {
    phone.plugged = false;
    phone.servicePorts.clear();
    for (int fd : phone.connections) ::shutdown(fd, SHUT_RDWR);
}

// Takes one line and returns one: "ok" with the line repeated, text starting "error:", or nothing
// for a blank line. The mutex is held from the help check on, so a change takes effect as a whole
// between two steps of a running connection.
std::string Simulator::command(const std::string& line) {
    std::istringstream words(line);
    std::string verb, argument, extra;
    words >> verb >> argument >> extra;
    if (verb.empty()) return "";
    const auto ok = [&line] { return "ok " + line; };
    const auto error = [](const std::string& why) { return "error: " + why; };
    if (!extra.empty()) return error("too many words: " + line);

    const std::lock_guard lock(mutex_);
    if (verb == "help") {
        return "commands: phone N | stats | unplug | plug | lock [device-locked] | unlock | untrust | reject-host | trust"
               " | stall|drop|garbage|oversize [service|lockdown] | slow MS | heal"
               " | add-after-write N | swap-after-write | drop-widget-after-write | drop-after-write | plain-write"
               " | apply-delay MS | idle-close SECONDS | drop-rate P | seed N"
               " | delete-app BUNDLE-ID | install-app BUNDLE-ID | add-widget small|medium|large | drop-after-icons N | garbage-after-icons N"
               " | browse-fault stall|error|flood|none | browse-batch N"
               " | device iphone|ipad | grid CxR | dock N | folder CxR | screen WxH | max-pages N | metrics none|on"
               " | wallpaper preview|legacy|both|none | wallpaper-file PATH|fixture";
    }
    if (verb == "phone") {
        // Phones are numbered from 1 here and from 0 inside. Text that is no number converts to 0
        // and is refused with the rest.
        const std::size_t n = std::strtoul(argument.c_str(), nullptr, 10);
        if (n < 1 || n > phones_.size()) return error("no phone " + argument);
        selected_ = n - 1;
        return ok();
    }
    // The commands below act on the selected phone, and the selection lasts from one call to the
    // next.
    Phone& phone = phones_[selected_];
    const bool bare = argument.empty();
    // At most six digits, so the std::stoi calls behind this check cannot overflow.
    const bool number = !bare && argument.find_first_not_of("0123456789") == std::string::npos && argument.size() < 7;
    // Parsed whatever the verb is. An argument that does not fit leaves this empty, the grid and
    // folder branches do not match, and the line ends as an unknown command.
    const auto grid = gridArgument(argument);
    const auto screen = screenArgument(argument);
    // What the user does on the phone comes after what the phone has already shown.
    if (catchUp(phone, std::chrono::steady_clock::now())) persist(phone);
    if (verb == "stats" && bare) {
        return "ok stats sessions=" + std::to_string(phone.sessions) + " services=" + std::to_string(phone.services) +
               " reads=" + std::to_string(phone.reads) + " writes=" + std::to_string(phone.writes) +
               " icons=" + std::to_string(phone.icons) + " browses=" + std::to_string(phone.browses) + " format=" + phone.lastFormatVersion +
               " metrics=" + std::to_string(phone.metricsAsked) + " overflowed=" + std::to_string(phone.overflowed) +
               " wallpapers=" + std::to_string(phone.wallpapers) +
               " cuts=" + std::to_string(phone.cuts);  // last: clients find it by its text
    }
    if (verb == "unplug" && bare) {
        unplug(phone);
    } else if (verb == "plug" && bare) {
        phone.plugged = true;
    } else if (verb == "lock" && (bare || argument == "device-locked")) {
        // Sessions already open stay open; the lock is felt at the next StartSession or
        // StartService.
        phone.lockError = bare ? "PasswordProtected" : "DeviceLocked";
    } else if (verb == "unlock" && bare) {
        phone.lockError.clear();
    } else if (verb == "untrust" && bare) {
        phone.trust = Trust::noPairRecord;
    } else if (verb == "reject-host" && bare) {
        // Differs from "untrust" in where the client fails: the daemon still hands out the pair
        // record, and lockdown then answers InvalidHostID.
        phone.trust = Trust::hostRejected;
    } else if (verb == "trust" && bare) {
        phone.trust = Trust::trusted;
    } else if (verb == "stall" || verb == "drop" || verb == "garbage" || verb == "oversize") {
        const Fault fault = verb == "stall" ? Fault::stall : verb == "drop" ? Fault::drop : verb == "garbage" ? Fault::garbage : Fault::oversize;
        if (bare || argument == "service") {
            phone.serviceFault = fault;
        } else if (argument == "lockdown") {
            phone.lockdownFault = fault;
        } else {
            return error("say service or lockdown: " + line);
        }
    } else if (verb == "slow" && !bare && argument.find_first_not_of("0123456789") == std::string::npos && argument.size() < 7) {
        phone.slowMilliseconds = std::stoi(argument);
    } else if (verb == "heal" && bare) {
        // Clears the standing faults, the delay and a pending icon fault. The drop rate, browse
        // fault, idle limit and after-write settings stay, each with its own command to change it.
        phone.serviceFault = phone.lockdownFault = Fault::none;
        phone.slowMilliseconds = 0;
        phone.iconFaultAfter = -1;
    } else if (verb == "add-after-write" && !bare && argument.find_first_not_of("0123456789") == std::string::npos && argument.size() < 4) {
        phone.addAfterWrite = std::stoi(argument);
    } else if (verb == "swap-after-write" && bare) {
        phone.swapAfterWrite = true;
    } else if (verb == "drop-widget-after-write" && bare) {
        phone.dropWidgetAfterWrite = true;
    } else if ((verb == "drop-after-icons" || verb == "garbage-after-icons") && !bare &&
               argument.find_first_not_of("0123456789") == std::string::npos && argument.size() < 5) {
        phone.iconFault = verb == "drop-after-icons" ? Fault::drop : Fault::garbage;
        phone.iconFaultAfter = std::stoi(argument);
    } else if (verb == "drop-after-write" && bare) {
        phone.dropAfterWrite = true;
    } else if (verb == "apply-delay" && number) {
        phone.applyDelayMilliseconds = std::stoi(argument);
    } else if (verb == "idle-close" && number) {
        phone.idleCloseSeconds = std::stoi(argument);
    } else if (verb == "drop-rate") {
        const auto rate = rateArgument(argument);
        if (!rate) return error("drop-rate takes a probability from 0 to 1: " + line);
        phone.dropRate = *rate;
    } else if (verb == "seed") {
        const auto seed = seedArgument(argument);
        if (!seed) return error("seed takes an unsigned integer: " + line);
        // The sequence is common to all phones, so this restarts it for the others too.
        random_.seed(*seed);  // the sequence starts over
    } else if (verb == "delete-app" && !bare) {
        // Asked before the deletion, which may change the list. An app can be listed without an
        // icon in the layout, and it is an error only when neither the layout nor the list knows
        // it.
        const auto listed = [&] {
            for (const InstalledEntry& app : installedApps(phone)) {
                if (app.bundleId == argument) return true;
            }
            return false;
        }();
        const bool placed = deleteApp(phone, argument);
        if (!placed && !listed) return error("no app " + argument);
        phone.uninstalled.insert(argument);  // from the App Library too
        persist(phone);
    } else if (verb == "browse-fault" && (argument == "stall" || argument == "error" || argument == "flood" || argument == "none")) {
        phone.browseFault = argument == "stall" ? BrowseFault::stall : argument == "error" ? BrowseFault::error
                          : argument == "flood" ? BrowseFault::flood : BrowseFault::none;
    } else if (verb == "browse-batch" && number && std::stoi(argument) > 0) {
        phone.browseBatch = std::stoi(argument);
    } else if (verb == "install-app" && !bare) {
        if (!installApp(phone, argument)) return error("already installed: " + argument);
        // Undoes the mark left by delete-app, but not before installApp() has accepted the app; a
        // refused one keeps its state.
        phone.uninstalled.erase(argument);
        persist(phone);
    } else if (verb == "add-widget" && (argument == "small" || argument == "medium" || argument == "large")) {
        addWidget(phone, argument);
    } else if (verb == "device" && (argument == "iphone" || argument == "ipad")) {
        setDeviceClass(phone, argument == "ipad" ? DeviceClass::iPad : DeviceClass::iPhone);
    } else if (verb == "grid" && grid) {
        std::tie(phone.metrics.columns, phone.metrics.rows) = *grid;
    } else if (verb == "folder" && grid) {
        std::tie(phone.metrics.folderColumns, phone.metrics.folderRows) = *grid;
    } else if (verb == "dock" && number && std::stoi(argument) < 100) {
        // A dock of 0 is allowed, up to 99, while max-pages below needs at least 1 and stops at
        // 999.
        phone.metrics.dockMaxCount = std::stoi(argument);
    } else if (verb == "max-pages" && number && std::stoi(argument) > 0 && std::stoi(argument) < 1000) {
        phone.metrics.maxPages = std::stoi(argument);
    } else if (verb == "screen" && screen) {
        phone.metrics.screenWidth = screen->first;
        phone.metrics.screenHeight = screen->second;
    } else if (verb == "metrics" && (argument == "none" || argument == "on")) {
        phone.answersMetrics = argument == "on";
    } else if (verb == "wallpaper" && (argument == "preview" || argument == "legacy" || argument == "both" || argument == "none")) {
        phone.wallpaperRequests = argument == "preview" ? WallpaperRequests::preview : argument == "legacy" ? WallpaperRequests::legacy
                                : argument == "both"    ? WallpaperRequests::both    : WallpaperRequests::none;
        phone.wallpaperAnswer.reset();
    } else if (verb == "wallpaper-file" && !bare) {
        if (argument == "fixture") {
            // An empty path makes wallpaperPath() fall back to the fixture's own picture.
            phone.wallpaperFile.clear();
        } else {
            // Refused when missing, so that a mistyped path is told at once rather than served as no wallpaper.
            std::error_code failed;
            // Made absolute, so the choice still holds if the working directory changes later.
            const std::filesystem::path file = std::filesystem::absolute(argument, failed);
            if (failed || !std::filesystem::is_regular_file(file, failed)) return error("no such file: " + argument);
            phone.wallpaperFile = file;
        }
        phone.wallpaperAnswer.reset();  // the file may have changed under the same name
    } else if (verb == "plain-write" && bare) {
        // Stops the after-write behaviour for writes to come. A drop fault that an earlier write
        // has already switched on stays until "heal".
        phone.addAfterWrite = 0;
        phone.swapAfterWrite = phone.dropAfterWrite = phone.dropWidgetAfterWrite = false;
    } else {
        // A known verb with an argument it does not accept ends up here as well, because each
        // branch tests both together.
        return error("unknown command: " + line + " (try help)");
    }
    return ok();
}

}  // namespace phonesim
