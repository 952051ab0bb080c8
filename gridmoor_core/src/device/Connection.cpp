#include "device/Connection.hpp"

#include <openssl/ssl.h>

#include <algorithm>
#include <cstring>

#include "gridmoor_core.h"

namespace gridmoor::core {

using asio::use_awaitable;

namespace {

// A name lookup in flight, cancelled when the operation's time runs out.
class Lookup : public Closable {
public:
    explicit Lookup(asio::any_io_executor executor) : resolver(executor) {}
    void close() override { resolver.cancel(); }
    asio::ip::tcp::resolver resolver;
};

}  // namespace

asio::awaitable<std::shared_ptr<Connection>> Connection::open(OperationScope& scope, const DaemonAddress& address) {
    auto connection = std::make_shared<Connection>(runtime().get_executor());
    scope.track(connection);
    Socket& socket = *connection->plain_;
    try {
        if (address.isUnix) {
            co_await socket.async_connect(asio::local::stream_protocol::endpoint(address.path), use_awaitable);
        } else {
            auto lookup = std::make_shared<Lookup>(runtime().get_executor());
            scope.track(lookup);
            const auto endpoints =
                co_await lookup->resolver.async_resolve(address.host, std::to_string(address.port), use_awaitable);
            asio::error_code last = asio::error::host_not_found;
            for (const auto& entry : endpoints) {
                // A limit that passed during the last attempt closed the socket: stop, do not reopen it.
                if (scope.expired()) throw asio::system_error(asio::error::timed_out);
                if (socket.is_open()) socket.close();
                asio::error_code error;
                co_await socket.async_connect(entry.endpoint(), asio::redirect_error(use_awaitable, error));
                if (!error) {
                    last = {};
                    break;
                }
                last = error;
            }
            if (last) throw asio::system_error(last);
        }
    } catch (const asio::system_error& e) {
        throw CoreError(CoreError::Kind::io,
                        std::string(GM_DAEMON_UNREACHABLE_TEXT) + " at " + address.text + ": " + e.code().message());
    }
    co_return connection;
}

asio::awaitable<void> Connection::startTls(const std::string& certificatePem, const std::string& keyPem) {
    context_ = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
    SSL_CTX* native = context_->native_handle();
    // Phones and their pairing certificates predate today's defaults.
    SSL_CTX_set_security_level(native, 0);
    SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    asio::error_code error;
    // The reasons below are OpenSSL's; they never quote the certificate or key.
    context_->use_certificate(asio::buffer(certificatePem), asio::ssl::context::pem, error);
    if (error) throw CoreError(CoreError::Kind::tls, "the pairing record's host certificate is unusable: " + error.message());
    context_->use_private_key(asio::buffer(keyPem), asio::ssl::context::pem, error);
    if (error) throw CoreError(CoreError::Kind::tls, "the pairing record's host key is unusable: " + error.message());
    context_->set_verify_mode(asio::ssl::verify_none);

    // TLS starts right after an answer; anything already received past it would belong to the
    // secure channel, and a phone sends nothing there before the handshake.
    if (inboxStart_ < inbox_.size()) throw CoreError(CoreError::Kind::tls, "the device sent data before the secure channel started");
    tls_.emplace(std::move(*plain_), *context_);
    plain_.reset();
    try {
        co_await tls_->async_handshake(asio::ssl::stream_base::client, use_awaitable);
    } catch (const asio::system_error& e) {
        throw CoreError(CoreError::Kind::tls, "handshake failed: " + e.code().message());
    }
}

asio::awaitable<void> Connection::writeAll(const Bytes& bytes) {
    if (tls_) {
        co_await asio::async_write(*tls_, asio::buffer(bytes), use_awaitable);
    } else {
        co_await asio::async_write(*plain_, asio::buffer(bytes), use_awaitable);
    }
}

asio::awaitable<void> Connection::readExact(void* data, std::size_t size) {
    static constexpr std::size_t chunk = 64 << 10;
    auto* out = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        if (inboxStart_ < inbox_.size()) {
            const std::size_t take = std::min(size, inbox_.size() - inboxStart_);
            std::memcpy(out, inbox_.data() + inboxStart_, take);
            inboxStart_ += take;
            out += take;
            size -= take;
            continue;
        }
        if (size >= chunk) {  // a large message goes straight to its place
            if (tls_) {
                co_await asio::async_read(*tls_, asio::buffer(out, size), use_awaitable);
            } else {
                co_await asio::async_read(*plain_, asio::buffer(out, size), use_awaitable);
            }
            co_return;
        }
        inbox_.resize(chunk);
        inboxStart_ = 0;
        std::size_t received = 0;
        if (tls_) {
            received = co_await tls_->async_read_some(asio::buffer(inbox_), use_awaitable);
        } else {
            received = co_await plain_->async_read_some(asio::buffer(inbox_), use_awaitable);
        }
        inbox_.resize(received);
    }
}

Bytes frameOf(plist_t message) {
    const Bytes body = plist_bytes::encodeXml(message);
    Bytes frame(4 + body.size());
    const auto length = static_cast<std::uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    std::copy(body.begin(), body.end(), frame.begin() + 4);
    return frame;
}

asio::awaitable<void> Connection::sendFrame(plist_t message) { co_await writeAll(frameOf(message)); }

std::uint32_t frameBodyLength(const std::uint8_t (&prefix)[4]) {
    const std::uint32_t length = std::uint32_t{prefix[0]} << 24 | std::uint32_t{prefix[1]} << 16 | std::uint32_t{prefix[2]} << 8 | prefix[3];
    if (length > maxFrameSize) {
        throw CoreError(CoreError::Kind::io, "a message of " + std::to_string(length) + " bytes exceeds the limit of 64 MiB");
    }
    return length;
}

asio::awaitable<PlistNode> Connection::receiveFrame() {
    std::uint8_t prefix[4];
    co_await readExact(prefix, 4);
    Bytes body(frameBodyLength(prefix));
    co_await readExact(body.data(), body.size());
    co_return plist_bytes::decode(body);
}

void Connection::close() {
    asio::error_code ignored;
    if (tls_) {
        tls_->lowest_layer().close(ignored);
    } else if (plain_) {
        plain_->close(ignored);
    }
}

}  // namespace gridmoor::core
