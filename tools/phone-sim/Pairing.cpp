#include "Pairing.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "Plist.hpp"

namespace phonesim {

namespace {

struct KeyDeleter { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct CertDeleter { void operator()(X509* c) const { X509_free(c); } };
struct BioDeleter { void operator()(BIO* b) const { BIO_free(b); } };
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("pairing: ") + what + " failed");
}

std::string bioText(BIO* bio) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(length));
}

std::string pem(X509* cert) {
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_X509(bio.get(), cert) == 1, "writing a certificate");
    return bioText(bio.get());
}

std::string pem(EVP_PKEY* key) {
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "writing a key");
    return bioText(bio.get());
}

Key rsaKey() {
    Key key(EVP_RSA_gen(2048));
    check(key != nullptr, "making an RSA key");
    return key;
}

// A certificate for `subject`'s key, signed by `issuerKey` (itself when self-signed). Each
// has its own name: with empty names every certificate would look self-signed to a verifier.
Cert certificate(const char* commonName, EVP_PKEY* subject, EVP_PKEY* issuerKey, X509* issuer, long serial, bool authority) {
    Cert cert(X509_new());
    check(cert != nullptr, "making a certificate");
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 365 * 10);
    X509_set_pubkey(cert.get(), subject);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : X509_get_subject_name(cert.get()));
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
    X509_EXTENSION* basic = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, authority ? "critical,CA:TRUE" : "critical,CA:FALSE");
    check(basic != nullptr, "making a certificate extension");
    X509_add_ext(cert.get(), basic, -1);
    X509_EXTENSION_free(basic);
    check(X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0, "signing a certificate");
    return cert;
}

std::string randomHex(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    check(RAND_bytes(raw.data(), static_cast<int>(bytes)) == 1, "drawing random bytes");
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : raw) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string uuid() {
    const std::string h = randomHex(16);
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

void addData(plist_t dict, const char* key, const std::string& text) {
    plist_dict_set_item(dict, key, plist_new_data(text.data(), text.size()));
}

std::string dataAt(plist_t dict, const char* key) {
    plist_t item = plist_dict_get_item(dict, key);
    if (!item || plist_get_node_type(item) != PLIST_DATA) throw std::runtime_error(std::string("pair record lacks ") + key);
    std::uint64_t length = 0;
    const char* data = plist_get_data_ptr(item, &length);
    return std::string(data, length);
}

Plist recordPlist(const PairRecord& r, bool withDeviceKey) {
    Plist dict(plist_new_dict());
    addData(dict.get(), "DeviceCertificate", r.deviceCertificate);
    addData(dict.get(), "HostCertificate", r.hostCertificate);
    addData(dict.get(), "RootCertificate", r.rootCertificate);
    addData(dict.get(), "HostPrivateKey", r.hostPrivateKey);
    addData(dict.get(), "RootPrivateKey", r.rootPrivateKey);
    if (withDeviceKey) addData(dict.get(), "DevicePrivateKey", r.devicePrivateKey);
    plist_dict_set_item(dict.get(), "HostID", plist_new_string(r.hostId.c_str()));
    plist_dict_set_item(dict.get(), "SystemBUID", plist_new_string(r.systemBuid.c_str()));
    plist_dict_set_item(dict.get(), "WiFiMACAddress", plist_new_string(r.wifiMacAddress.c_str()));
    plist_dict_set_item(dict.get(), "EscrowBag",
                        plist_new_data(reinterpret_cast<const char*>(r.escrowBag.data()), r.escrowBag.size()));
    return dict;
}

}  // namespace

std::vector<std::uint8_t> PairRecord::daemonXml() const { return toXml(recordPlist(*this, false).get()); }

PairRecord loadOrCreatePairRecord(const std::filesystem::path& stateDirectory, const std::string& udid) {
    const std::filesystem::path file = stateDirectory / (udid + ".pairrecord.plist");
    std::ifstream in(file, std::ios::binary);
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        const Plist dict = parsePlist(std::vector<std::uint8_t>(s.begin(), s.end()));
        if (!dict || plist_get_node_type(dict.get()) != PLIST_DICT) throw std::runtime_error("unreadable pair record " + file.string());
        PairRecord r;
        r.deviceCertificate = dataAt(dict.get(), "DeviceCertificate");
        r.hostCertificate = dataAt(dict.get(), "HostCertificate");
        r.rootCertificate = dataAt(dict.get(), "RootCertificate");
        r.hostPrivateKey = dataAt(dict.get(), "HostPrivateKey");
        r.rootPrivateKey = dataAt(dict.get(), "RootPrivateKey");
        r.devicePrivateKey = dataAt(dict.get(), "DevicePrivateKey");
        r.hostId = stringAt(dict.get(), "HostID").value_or("");
        r.systemBuid = stringAt(dict.get(), "SystemBUID").value_or("");
        r.wifiMacAddress = stringAt(dict.get(), "WiFiMACAddress").value_or("");
        const std::string bag = dataAt(dict.get(), "EscrowBag");
        r.escrowBag.assign(bag.begin(), bag.end());
        return r;
    }

    const Key rootKey = rsaKey(), hostKey = rsaKey(), deviceKey = rsaKey();
    const Cert root = certificate("Pairing Root", rootKey.get(), rootKey.get(), nullptr, 0, true);
    const Cert host = certificate("Pairing Host", hostKey.get(), rootKey.get(), root.get(), 1, false);
    const Cert device = certificate("Pairing Device", deviceKey.get(), rootKey.get(), root.get(), 2, false);
    PairRecord r{pem(device.get()), pem(host.get()), pem(root.get()), pem(hostKey.get()), pem(rootKey.get()), pem(deviceKey.get()),
                 uuid(), uuid(), "", {}};
    const std::string mac = randomHex(6);
    for (std::size_t i = 0; i < mac.size(); i += 2) r.wifiMacAddress += (i ? ":" : "") + mac.substr(i, 2);
    const std::string bag = randomHex(32);
    r.escrowBag.assign(bag.begin(), bag.end());

    std::filesystem::create_directories(stateDirectory);
    const std::vector<std::uint8_t> xml = toXml(recordPlist(r, true).get());
    const std::filesystem::path temporary = file.string() + ".tmp";
    // It holds private keys: readable by its owner alone from the moment it exists.
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + temporary.string());
    std::size_t written = 0;
    while (written < xml.size()) {
        const ssize_t n = ::write(fd, xml.data() + written, xml.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 || written != xml.size()) throw std::runtime_error("cannot write " + temporary.string());
    std::filesystem::rename(temporary, file);
    return r;
}

}  // namespace phonesim
