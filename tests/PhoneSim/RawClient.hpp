/*
 * Speaks the simulator's protocols over one Unix socket with blocking calls. A test builds a
 * property list, a framing method turns it into bytes for send, and receive gathers the answer for
 * parse to turn back into a tree. One connection can pass through several stages: daemon requests,
 * then the frames of a phone's port once a Connect request has gone through, then TLS between
 * startTls and endTls. The framing is the same with and without TLS, because send and receive
 * choose the path by whether an SSL session exists. Failures come back as false, null or an empty
 * optional, so that a test can assert on them.
 */
#pragma once

// A bare client of the simulated phone for its own tests: daemon frames, lockdown and service
// frames, and the client side of TLS, written out plainly so that each test shows the bytes.

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <plist/plist.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rawclient {

struct PlistDeleter {
    void operator()(plist_t p) const { plist_free(p); }
};
using Plist = std::unique_ptr<void, PlistDeleter>;

// The dictionary takes ownership of each value, so pass fresh nodes, such as those from str, and
// do not free them afterwards.
inline Plist dict(std::initializer_list<std::pair<const char*, plist_t>> items) {
    Plist d(plist_new_dict());
    for (const auto& [key, value] : items) plist_dict_set_item(d.get(), key, value);
    return d;
}
inline plist_t str(const std::string& s) { return plist_new_string(s.c_str()); }

// The result is borrowed from `node` and dies with it. A null or non-dictionary node gives null,
// so lookups can be chained without checks between them.
inline plist_t at(plist_t node, const char* key) {
    return node && plist_get_node_type(node) == PLIST_DICT ? plist_dict_get_item(node, key) : nullptr;
}
// A missing key, a value of another type and an empty string all give "".
inline std::string text(plist_t node, const char* key) {
    plist_t item = at(node, key);
    if (!item || plist_get_node_type(item) != PLIST_STRING) return "";
    std::uint64_t length = 0;
    const char* s = plist_get_string_ptr(item, &length);
    return std::string(s, length);
}
// A missing key or another type reads as 0, the same as a stored 0.
inline std::uint64_t number(plist_t node, const char* key) {
    plist_t item = at(node, key);
    std::uint64_t value = 0;
    if (item && plist_get_node_type(item) == PLIST_UINT) plist_get_uint_val(item, &value);
    return value;
}
// Unlike text, this tells a missing value (nullopt) from an empty one. The bytes are copied, so
// they outlive the node.
inline std::optional<std::string> data(plist_t node, const char* key) {
    plist_t item = at(node, key);
    if (!item || plist_get_node_type(item) != PLIST_DATA) return std::nullopt;
    std::uint64_t length = 0;
    const char* bytes = plist_get_data_ptr(item, &length);
    return std::string(bytes, length);
}
// Empty or unreadable input leaves `node` null, and the caller gets a null Plist.
inline Plist parse(const std::string& bytes) {
    plist_t node = nullptr;
    if (!bytes.empty()) plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &node);
    return Plist(node);
}

/// One connection to the simulator's socket. Reads give up after `timeoutSeconds`.
class Wire {
public:
    explicit Wire(const std::string& socketPath, int timeoutSeconds = 5) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            // The value -1 marks a failed connect for connected(), and it keeps the destructor
            // from closing the same descriptor twice.
            fd_ = -1;
        }
        setTimeout(timeoutSeconds * 1000);
    }
    ~Wire() {
        // TLS has to end first, since close_notify still goes out through the descriptor.
        endTls();
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the descriptor and free the TLS objects a second time.
    Wire(const Wire&) = delete;
    Wire& operator=(const Wire&) = delete;

    bool connected() const { return fd_ >= 0; }
    void setTimeout(int milliseconds) {
        // 1500 ms becomes 1 s and 500000 µs. The limit holds for each read on the socket, so a
        // receive fed in small pieces may take longer in all.
        timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }

    bool send(const std::string& bytes) {
        // One write may take just part of the bytes, so the loop goes on from where the last one
        // stopped.
        for (std::size_t sent = 0; sent < bytes.size();) {
            const long n = ssl_ ? SSL_write(ssl_, bytes.data() + sent, static_cast<int>(bytes.size() - sent))
                                : ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    /// Exactly `size` bytes, or nothing when the connection ends or times out first.
    std::optional<std::string> receive(std::size_t size) {
        // A size of 0 skips the loop and gives an empty string, not nullopt, so a frame without a
        // body still counts as received.
        std::string out(size, '\0');
        for (std::size_t got = 0; got < size;) {
            const long n = ssl_ ? SSL_read(ssl_, out.data() + got, static_cast<int>(size - got))
                                : ::recv(fd_, out.data() + got, size - got, 0);
            // Bytes read so far are dropped here, so after a timeout the next read may start in
            // the middle of a message.
            if (n <= 0) return std::nullopt;
            got += static_cast<std::size_t>(n);
        }
        return out;
    }

    /// A daemon request: 16-byte little-endian header, XML body; the answer's tag and body.
    std::pair<std::uint32_t, Plist> daemon(plist_t message, std::uint32_t tag = 7) {
        char* xml = nullptr;
        std::uint32_t length = 0;
        plist_to_xml(message, &xml, &length);
        std::string frame;
        // The first word counts the header too: 300 bytes of XML give 316, sent as 3C 01 00 00.
        for (std::uint32_t v : {16 + length, 1u, 8u, tag}) {
            for (int i = 0; i < 4; ++i) frame += static_cast<char>(v >> (8 * i));
        }
        frame.append(xml, length);
        plist_to_xml_free(xml);
        if (!send(frame)) return {0, nullptr};
        const auto header = receive(16);
        if (!header) return {0, nullptr};
        const auto word = [&](int i) {
            std::uint32_t v = 0;
            // Goes from the highest byte down. The unsigned cast keeps a byte of 0x80 or more from
            // spreading its sign over the word.
            for (int b = 3; b >= 0; --b) v = v << 8 | static_cast<std::uint8_t>((*header)[4 * i + b]);
            return v;
        };
        // The length word includes the 16 header bytes already read.
        const auto body = receive(word(0) - 16);
        return {word(3), body ? parse(*body) : nullptr};
    }

    /// Asks the daemon to pipe this connection to a phone's port; the daemon's Number.
    std::uint64_t connectTo(std::uint64_t deviceId, std::uint16_t port) {
        // The daemon expects the port in network byte order: 62078 (0xF27E) goes out as 32498
        // (0x7EF2). The cast drops the bits that the shift pushes above 16.
        const std::uint16_t swapped = static_cast<std::uint16_t>(port << 8 | port >> 8);
        auto request = dict({{"MessageType", str("Connect")}, {"DeviceID", plist_new_uint(deviceId)},
                             {"PortNumber", plist_new_uint(swapped)}});
        return number(daemon(request.get()).second.get(), "Number");
    }

    /// A lockdown or service frame: 4-byte big-endian length, then the property list.
    bool sendFrame(plist_t message, bool binary = false) {
        char* bytes = nullptr;
        std::uint32_t length = 0;
        binary ? plist_to_bin(message, &bytes, &length) : plist_to_xml(message, &bytes, &length);
        std::string frame;
        // This prefix leaves out its own four bytes: 300 bytes of body give 00 00 01 2C.
        for (int i = 3; i >= 0; --i) frame += static_cast<char>(length >> (8 * i));
        frame.append(bytes, length);
        binary ? plist_to_bin_free(bytes) : plist_to_xml_free(bytes);
        return send(frame);
    }
    /// The next frame's length prefix and body (the body only when it came whole).
    std::optional<std::uint32_t> frameLength() {
        // The prefix is consumed, so call either this or frameBody for a given frame, not both.
        const auto prefix = receive(4);
        if (!prefix) return std::nullopt;
        std::uint32_t v = 0;
        for (char c : *prefix) v = v << 8 | static_cast<std::uint8_t>(c);
        return v;
    }
    std::optional<std::string> frameBody() {
        const auto length = frameLength();
        // The limit of 64 MiB is checked before receive allocates a buffer of the announced size.
        if (!length || *length > (64u << 20)) return std::nullopt;
        return receive(*length);
    }
    Plist request(plist_t message, bool binary = false) {
        if (!sendFrame(message, binary)) return nullptr;
        const auto body = frameBody();
        return body ? parse(*body) : nullptr;
    }

    /// The client side of TLS with a certificate and key in PEM.
    bool startTls(const std::string& certificatePem, const std::string& keyPem) {
        ctx_ = SSL_CTX_new(TLS_client_method());
        // Level 0 lifts OpenSSL's minimum for key sizes and digests, so a short test key does not
        // stop the handshake.
        SSL_CTX_set_security_level(ctx_, 0);
        BIO* certBio = BIO_new_mem_buf(certificatePem.data(), static_cast<int>(certificatePem.size()));
        X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
        BIO_free(certBio);
        BIO* keyBio = BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size()));
        EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
        BIO_free(keyBio);
        // PEM that does not parse leaves a null pointer, and the handshake then goes ahead without
        // that part.
        if (cert) SSL_CTX_use_certificate(ctx_, cert);
        if (key) SSL_CTX_use_PrivateKey(ctx_, key);
        // The context holds its own references, so the local ones are released here; both calls
        // accept null.
        X509_free(cert);
        EVP_PKEY_free(key);
        ssl_ = SSL_new(ctx_);
        SSL_set_fd(ssl_, fd_);
        if (SSL_connect(ssl_) == 1) return true;
        endTls();
        return false;
    }
    /// Sends close_notify and goes back to plain text, without waiting for an answer.
    void endTls() {
        if (ssl_) {
            SSL_shutdown(ssl_);
            SSL_free(ssl_);
            // With the pointer null, send and receive use the plain socket again, and a second
            // endTls, as from the destructor, does nothing.
            ssl_ = nullptr;
        }
        if (ctx_) {
            SSL_CTX_free(ctx_);
            ctx_ = nullptr;
        }
    }

private:
    int fd_ = -1;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
};

/// A self-signed certificate and key that no phone has seen.
inline std::pair<std::string, std::string> strangerCertificate() {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 9);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    // Issuer equal to subject, signed with its own key, makes it self-signed. Signing comes last
    // because the signature covers the fields set above.
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    X509_sign(cert, key, EVP_sha256());
    BIO* certBio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(certBio, cert);
    BIO* keyBio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(keyBio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* p = nullptr;
    // The pointer leads into the BIO's own buffer, so the text is copied before the BIO is freed.
    long n = BIO_get_mem_data(certBio, &p);
    const std::string certPem(p, static_cast<std::size_t>(n));
    n = BIO_get_mem_data(keyBio, &p);
    const std::string keyPem(p, static_cast<std::size_t>(n));
    BIO_free(certBio);
    BIO_free(keyBio);
    X509_free(cert);
    EVP_PKEY_free(key);
    return {certPem, keyPem};
}

}  // namespace rawclient
