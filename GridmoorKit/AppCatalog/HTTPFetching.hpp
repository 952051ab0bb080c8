#pragma once

#include <stdexcept>
#include <string>

#include "PropertyList/Value.hpp"

namespace gridmoor {

/// A failed fetch: the address could not be reached, was refused, or answered too much.
class FetchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Fetches the body of an address with an HTTP GET. The body is returned whatever the
/// HTTP status; only transport failures raise `FetchError`. Blocks; run it off the UI thread.
class HTTPFetching {
public:
    virtual ~HTTPFetching() = default;
    virtual Bytes data(const std::string& url) = 0;
};

}  // namespace gridmoor
