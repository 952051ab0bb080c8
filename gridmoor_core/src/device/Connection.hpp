#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <asio.hpp>
#include <asio/ssl.hpp>

#include "device/PlistBytes.hpp"
#include "runtime/Runtime.hpp"

namespace gridmoor::core {

/// Frames above this size are refused before anything is allocated for them.
inline constexpr std::uint32_t maxFrameSize = 64u << 20;

/// The body length a lockdown or service frame's 4-byte big-endian prefix announces; raises
/// an io CoreError above `maxFrameSize`, before anything is allocated for it.
std::uint32_t frameBodyLength(const std::uint8_t (&prefix)[4]);

/// A lockdown or service message as sent: a 4-byte big-endian length, then an XML property list.
Bytes frameOf(plist_t message);

/// Where the USB multiplexing daemon listens: a UNIX socket or a TCP host and port.
struct DaemonAddress {
    bool isUnix = true;
    std::string path;  // for UNIX
    std::string host;  // for TCP (an IPv6 address without its brackets)
    std::uint16_t port = 0;
    std::string text;  // as given, for messages
};

/// One socket to the daemon, which after a Connect is a pipe to a port of the phone, and may
/// then carry TLS. Used by one operation at a time, on that operation's strand.
class Connection : public Closable {
public:
    using Socket = asio::generic::stream_protocol::socket;

    /// A connection to the daemon, tracked by `scope` so that its time limit can close it.
    static asio::awaitable<std::shared_ptr<Connection>> open(OperationScope& scope, const DaemonAddress& address);

    explicit Connection(asio::any_io_executor executor) : plain_(std::in_place, executor) {}

    /// Client side of TLS with the pairing record's host certificate and key (PEM). The
    /// phone's certificate is self-signed by the pairing, so it is not verified.
    asio::awaitable<void> startTls(const std::string& certificatePem, const std::string& keyPem);
    bool usesTls() const { return tls_.has_value(); }

    asio::awaitable<void> writeAll(const Bytes& bytes);
    asio::awaitable<void> readExact(void* data, std::size_t size);

    /// A lockdown or service message: a 4-byte big-endian length, then an XML property list.
    asio::awaitable<void> sendFrame(plist_t message);
    /// The next such message, binary or XML.
    asio::awaitable<PlistNode> receiveFrame();

    void close() override;

    /// An idle connection still fit for the next request: open, nothing unread, and the peer
    /// has neither closed it nor sent anything unasked (which would answer the wrong request).
    bool idleAndOpen() const;
    /// How many bytes have come in on this connection so far.
    std::uint64_t received() const { return received_; }

private:
    // Reads up to a chunk of what has arrived into the inbox; more than one message may come.
    asio::awaitable<void> receiveSome();

    // Bytes received but not yet taken, [inboxStart_, inboxEnd_): reads fetch what has arrived,
    // up to a chunk, so that many small answers in a row cost one receive, not two each.
    std::unique_ptr<std::uint8_t[]> inbox_;
    std::size_t inboxStart_ = 0, inboxEnd_ = 0;
    std::uint64_t received_ = 0;
    bool writing_ = false;  // a write is in flight, which a read must not interleave with
    std::optional<Socket> plain_;
    std::shared_ptr<asio::ssl::context> context_;
    std::optional<asio::ssl::stream<Socket>> tls_;
};

}  // namespace gridmoor::core
