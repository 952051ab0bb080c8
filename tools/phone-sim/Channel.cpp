#include "Channel.hpp"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace phonesim {

namespace {

struct BioDeleter {
    void operator()(BIO* b) const { BIO_free(b); }
};

std::unique_ptr<BIO, BioDeleter> memory(const std::string& pem) {
    return std::unique_ptr<BIO, BioDeleter>(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
}

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("TLS: ") + what);
}

}  // namespace

TlsContext::TlsContext(const PairRecord& record) : context_(SSL_CTX_new(TLS_server_method())) {
    SSL_CTX* ctx = context_.get();
    check(ctx != nullptr, "cannot make a context");
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_num_tickets(ctx, 0);  // a phone resumes nothing; tickets would only be noise

    auto certBio = memory(record.deviceCertificate);
    X509* cert = PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr);
    check(cert != nullptr, "unreadable device certificate");
    const int usedCert = SSL_CTX_use_certificate(ctx, cert);
    X509_free(cert);
    check(usedCert == 1, "device certificate refused");
    auto keyBio = memory(record.devicePrivateKey);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr);
    check(key != nullptr, "unreadable device key");
    const int usedKey = SSL_CTX_use_PrivateKey(ctx, key);
    EVP_PKEY_free(key);
    check(usedKey == 1 && SSL_CTX_check_private_key(ctx) == 1, "device key refused");

    auto rootBio = memory(record.rootCertificate);
    X509* root = PEM_read_bio_X509(rootBio.get(), nullptr, nullptr, nullptr);
    check(root != nullptr, "unreadable root certificate");
    X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), root);
    X509_free(root);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
}

Channel::~Channel() {
    if (ssl_) SSL_free(ssl_);
    ::close(fd_);
}

bool Channel::readExact(void* data, std::size_t size) {
    auto* out = static_cast<std::uint8_t*>(data);
    for (std::size_t got = 0; got < size;) {
        if (ssl_) {
            const int n = SSL_read(ssl_, out + got, static_cast<int>(std::min<std::size_t>(size - got, 1 << 30)));
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        } else {
            const ssize_t n = ::recv(fd_, out + got, size - got, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
    }
    return true;
}

bool Channel::writeAll(const void* data, std::size_t size) {
    const auto* in = static_cast<const std::uint8_t*>(data);
    for (std::size_t sent = 0; sent < size;) {
        if (ssl_) {
            const int n = SSL_write(ssl_, in + sent, static_cast<int>(std::min<std::size_t>(size - sent, 1 << 30)));
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        } else {
            const ssize_t n = ::send(fd_, in + sent, size - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
    }
    return true;
}

bool Channel::waitReadable(int milliseconds) {
    if (ssl_ && SSL_pending(ssl_) > 0) return true;
    pollfd fd{fd_, POLLIN, 0};
    for (;;) {
        const int n = ::poll(&fd, 1, milliseconds);
        if (n < 0 && errno == EINTR) continue;
        return n != 0;
    }
}

bool Channel::startTls(SSL_CTX* context) {
    ssl_ = SSL_new(context);
    if (!ssl_) return false;
    SSL_set_fd(ssl_, fd_);
    if (SSL_accept(ssl_) != 1) {
        SSL_free(ssl_);
        ssl_ = nullptr;
        return false;
    }
    return true;
}

bool Channel::endTls() {
    if (!ssl_) return true;
    char scratch[256];
    int n;
    while ((n = SSL_read(ssl_, scratch, sizeof scratch)) > 0) {
        // Application data after StopSession is not expected; it is dropped.
    }
    const bool closedCleanly = SSL_get_error(ssl_, n) == SSL_ERROR_ZERO_RETURN;
    SSL_set_quiet_shutdown(ssl_, 1);
    SSL_free(ssl_);
    ssl_ = nullptr;
    return closedCleanly;
}

bool readFrame(Channel& channel, std::vector<std::uint8_t>& body, std::uint32_t limit) {
    std::uint8_t prefix[4];
    if (!channel.readExact(prefix, 4)) return false;
    const std::uint32_t length = std::uint32_t{prefix[0]} << 24 | std::uint32_t{prefix[1]} << 16 | std::uint32_t{prefix[2]} << 8 | prefix[3];
    if (length > limit) return false;
    body.resize(length);
    return channel.readExact(body.data(), length);
}

bool writeFrame(Channel& channel, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> frame(4 + body.size());
    const auto length = static_cast<std::uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    std::copy(body.begin(), body.end(), frame.begin() + 4);
    return channel.writeAll(frame.data(), frame.size());
}

}  // namespace phonesim
