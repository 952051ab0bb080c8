#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace phonesim {

/// What a computer and a phone keep after they trusted each other. The certificates and
/// keys are PEM text; the record is stored as an XML property list.
struct PairRecord {
    std::string deviceCertificate, hostCertificate, rootCertificate;
    std::string hostPrivateKey, rootPrivateKey, devicePrivateKey;
    std::string hostId, systemBuid, wifiMacAddress;
    std::vector<std::uint8_t> escrowBag;

    /// The record as the daemon hands it over (without the device's own key).
    std::vector<std::uint8_t> daemonXml() const;
};

/// The pair record of one phone, made on first use (RSA 2048, SHA-256) and kept in
/// `stateDirectory`, its private keys readable by the owner only.
PairRecord loadOrCreatePairRecord(const std::filesystem::path& stateDirectory, const std::string& udid);

}  // namespace phonesim
