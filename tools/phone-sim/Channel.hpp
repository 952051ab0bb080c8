#pragma once

#include <openssl/ssl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Pairing.hpp"

namespace phonesim {

/// The phone's side of TLS: its device certificate, and trust in the pair record's root,
/// so that the computer may present the host or the root certificate. Security level 0,
/// because a phone accepts the old keys and digests that hosts still use.
class TlsContext {
public:
    explicit TlsContext(const PairRecord& record);
    SSL_CTX* get() const { return context_.get(); }

private:
    struct Deleter {
        void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
    };
    std::unique_ptr<SSL_CTX, Deleter> context_;
};

/// One accepted connection: plain bytes, or TLS on the same socket for as long as a session
/// lasts. Blocking; stop() and unplugging wake it by shutting the socket down.
class Channel {
public:
    explicit Channel(int fd) : fd_(fd) {}
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    int fd() const { return fd_; }
    bool tlsActive() const { return ssl_ != nullptr; }

    /// False when the peer closed the connection or it failed before `size` bytes came.
    bool readExact(void* data, std::size_t size);
    bool writeAll(const void* data, std::size_t size);
    /// Waits up to `milliseconds` for something to read (or the peer closing); false when
    /// nothing came in that time.
    bool waitReadable(int milliseconds);

    /// Runs the server side of a TLS handshake on this socket.
    bool startTls(SSL_CTX* context);

    /// Waits for the client's close_notify and goes back to plain text. No close_notify is
    /// sent back: the client does not read one, and it would land in the plain stream.
    bool endTls();

private:
    int fd_;
    SSL* ssl_ = nullptr;
};

/// A message on a lockdown or service connection: a 4-byte big-endian length, then the body.
bool readFrame(Channel& channel, std::vector<std::uint8_t>& body, std::uint32_t limit);
bool writeFrame(Channel& channel, const std::vector<std::uint8_t>& body);

}  // namespace phonesim
