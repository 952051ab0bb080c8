#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "AppCatalog/HTTPFetching.hpp"

namespace gridmoor {

/// HTTPS GET through libcurl, one connection per request. Certificates are checked; only
/// https addresses are fetched, except plain http on a loopback address (for tests and
/// local stand-ins); redirects may only lead to https.
class CurlFetcher : public HTTPFetching {
public:
    struct Limits {
        std::chrono::seconds timeout{60};
        std::size_t maxBodyBytes = std::size_t{16} << 20;
        /// Asked before a request and about once a second while it runs: true gives it up
        /// with a `FetchError` (a lookup cancelled, or out of its time).
        std::function<bool()> abandon;
    };

    CurlFetcher() = default;
    explicit CurlFetcher(Limits limits) : limits_(limits) {}

    Bytes data(const std::string& url) override;

private:
    Limits limits_;
};

}  // namespace gridmoor
