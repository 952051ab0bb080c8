#include "device/Connection.hpp"

#include <poll.h>

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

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

namespace {

std::shared_ptr<asio::ssl::context> makeTlsContext(const std::string& certificatePem, const std::string& keyPem) {
    auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
    SSL_CTX* native = context->native_handle();
    // Phones and their pairing certificates predate today's defaults.
    SSL_CTX_set_security_level(native, 0);
    SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    asio::error_code error;
    // The reasons below are OpenSSL's; they never quote the certificate or key.
    context->use_certificate(asio::buffer(certificatePem), asio::ssl::context::pem, error);
    if (error) throw CoreError(CoreError::Kind::tls, "the pairing record's host certificate is unusable: " + error.message());
    context->use_private_key(asio::buffer(keyPem), asio::ssl::context::pem, error);
    if (error) throw CoreError(CoreError::Kind::tls, "the pairing record's host key is unusable: " + error.message());
    context->set_verify_mode(asio::ssl::verify_none);
    return context;
}

// Decoding the pairing key is most of the cost of a new context, and every connection to one
// phone uses the same certificate and key; the last context made is kept for the next, known
// by a digest so that no second copy of the key is kept.
std::shared_ptr<asio::ssl::context> tlsContextFor(const std::string& certificatePem, const std::string& keyPem) {
    using Digest = std::array<unsigned char, SHA256_DIGEST_LENGTH>;
    Digest digest{};
    {
        EVP_MD_CTX* hashing = EVP_MD_CTX_new();
        const std::uint64_t certificateSize = certificatePem.size();  // the boundary between the two
        const bool hashed = hashing && EVP_DigestInit_ex(hashing, EVP_sha256(), nullptr) == 1 &&
                            EVP_DigestUpdate(hashing, &certificateSize, sizeof certificateSize) == 1 &&
                            EVP_DigestUpdate(hashing, certificatePem.data(), certificatePem.size()) == 1 &&
                            EVP_DigestUpdate(hashing, keyPem.data(), keyPem.size()) == 1 &&
                            EVP_DigestFinal_ex(hashing, digest.data(), nullptr) == 1;
        EVP_MD_CTX_free(hashing);
        if (!hashed) return makeTlsContext(certificatePem, keyPem);
    }
    static std::mutex mutex;
    static Digest lastDigest{};
    static std::shared_ptr<asio::ssl::context> last;
    {
        const std::lock_guard lock(mutex);
        if (last && lastDigest == digest) return last;
    }
    auto context = makeTlsContext(certificatePem, keyPem);
    const std::lock_guard lock(mutex);
    lastDigest = digest;
    last = context;
    return context;
}

}  // namespace

asio::awaitable<void> Connection::startTls(const std::string& certificatePem, const std::string& keyPem) {
    context_ = tlsContextFor(certificatePem, keyPem);

    // TLS starts right after an answer; anything already received past it would belong to the
    // secure channel, and a phone sends nothing there before the handshake.
    if (inboxStart_ < inboxEnd_) throw CoreError(CoreError::Kind::tls, "the device sent data before the secure channel started");
    tls_.emplace(std::move(*plain_), *context_);
    plain_.reset();
    try {
        co_await tls_->async_handshake(asio::ssl::stream_base::client, use_awaitable);
    } catch (const asio::system_error& e) {
        // A connection that closed under the handshake was cut, which a new try may mend; the
        // rest is the secure channel itself failing.
        const asio::error_code code = e.code();
        if (code == asio::error::eof || code == asio::error::connection_reset || code == asio::error::broken_pipe ||
            code == asio::ssl::error::stream_truncated) {
            throw;
        }
        throw CoreError(CoreError::Kind::tls, "handshake failed: " + code.message());
    }
}

asio::awaitable<void> Connection::writeAll(const Bytes& bytes) {
    writing_ = true;
    struct Done {
        bool& writing;
        ~Done() { writing = false; }
    } done{writing_};
    if (tls_) {
        co_await asio::async_write(*tls_, asio::buffer(bytes), use_awaitable);
    } else {
        co_await asio::async_write(*plain_, asio::buffer(bytes), use_awaitable);
    }
}

namespace {
constexpr std::size_t inboxSize = 64 << 10;
}

asio::awaitable<void> Connection::receiveSome() {
    if (!inbox_) inbox_ = std::make_unique_for_overwrite<std::uint8_t[]>(inboxSize);
    const asio::mutable_buffer space(inbox_.get(), inboxSize);
    inboxStart_ = inboxEnd_ = 0;
    if (!tls_) {
        inboxEnd_ = co_await plain_->async_read_some(space, use_awaitable);
        received_ += inboxEnd_;
        co_return;
    }
    inboxEnd_ = co_await tls_->async_read_some(space, use_awaitable);
    struct Count {
        Connection& c;
        ~Count() { c.received_ += c.inboxEnd_; }
    } count{*this};
    // TLS hands over one record per read, and each read completes through the runtime's queue.
    // What is already here is taken at once, without waiting: these are the only blocking-style
    // reads on the socket, and its non-blocking mode (which asynchronous operations ignore) makes
    // them stop where the data does. Not while a write is in flight, as a read may have to
    // answer the phone (an alert, a key update) on the same socket.
    if (writing_) co_return;
    asio::error_code stop;
    tls_->lowest_layer().non_blocking(true, stop);
    for (std::size_t taken = 1; taken > 0 && !stop && inboxEnd_ < inboxSize;) {
        taken = tls_->read_some(space + inboxEnd_, stop);
        inboxEnd_ += taken;
    }
    // An error here (nothing more yet, or the end) comes again with the next read, after what
    // arrived before it has been taken.
}

asio::awaitable<void> Connection::readExact(void* data, std::size_t size) {
    auto* out = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        if (inboxStart_ < inboxEnd_) {
            const std::size_t take = std::min(size, inboxEnd_ - inboxStart_);
            std::memcpy(out, inbox_.get() + inboxStart_, take);
            inboxStart_ += take;
            out += take;
            size -= take;
            continue;
        }
        if (size >= inboxSize) {  // a large message goes straight to its place
            if (tls_) {
                co_await asio::async_read(*tls_, asio::buffer(out, size), use_awaitable);
            } else {
                co_await asio::async_read(*plain_, asio::buffer(out, size), use_awaitable);
            }
            received_ += size;
            co_return;
        }
        co_await receiveSome();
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

bool Connection::idleAndOpen() const {
    if (inboxStart_ < inboxEnd_) return false;
    const Socket* socket = tls_ ? &tls_->next_layer() : plain_ ? &*plain_ : nullptr;
    if (!socket || !socket->is_open()) return false;
    pollfd fd{const_cast<Socket*>(socket)->native_handle(), POLLIN | POLLRDHUP, 0};
    return ::poll(&fd, 1, 0) == 0;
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
