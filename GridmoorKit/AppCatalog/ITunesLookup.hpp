#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "AppCatalog/HTTPFetching.hpp"
#include "Classifier/AppGenre.hpp"

namespace gridmoor {

using GenreMap = std::unordered_map<std::string, AppGenre>;

/// Raised when the lookup service's answer is not the JSON it should be.
class LookupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads an App Store lookup answer: {"results": [{"bundleId", "primaryGenreName",
/// "genreIds": ["6015", …]}, …]}. The first result for an app counts; genre ids that are
/// not decimal numbers are dropped. Raises `LookupError` for any other shape.
GenreMap parseLookupResponse(std::span<const std::uint8_t> body);

/// Asks the App Store lookup service for the genres of apps, 20 at a time, one request
/// after another; apps the user's store does not know are asked for again in the "us" store.
class ITunesLookup {
public:
    static constexpr std::size_t batchSize = 20;

    /// The service's address: ARRANZO_LOOKUP_URL when set, else the public App Store's.
    static std::string endpoint();

    ITunesLookup(HTTPFetching& fetcher, std::string country, std::string endpoint = ITunesLookup::endpoint())
        : fetcher_(fetcher), country_(std::move(country)), endpoint_(std::move(endpoint)) {}

    /// The genres of the apps the store knows; apps it does not know are absent. Raises
    /// `FetchError` or `LookupError` from the first request that fails; nothing is returned then.
    GenreMap genres(const std::vector<std::string>& bundleIds) const;
    /// The same in one store, without the fall-back.
    GenreMap genres(const std::vector<std::string>& bundleIds, const std::string& country) const;

    /// The address of one request: "bundleId" = the ids joined with ",", then "country".
    std::string requestURL(std::span<const std::string> bundleIds, const std::string& country) const;

private:
    HTTPFetching& fetcher_;
    std::string country_;
    std::string endpoint_;
};

}  // namespace gridmoor
