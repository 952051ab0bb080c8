/*
 * Turns bundle ids into App Store lookup addresses, fetches them in batches and parses the JSON
 * answers into a map from bundle id to genres. A first pass asks the user's store, a second asks
 * the "us" store for the ids still absent. The batches run one after another through the shared
 * fetcher, and an exception from any of them ends the whole lookup. Wherever maps are merged, the
 * entry already present is kept.
 */
#include "AppCatalog/ITunesLookup.hpp"

#include <cstdlib>

#include <nlohmann/json.hpp>

namespace gridmoor {

namespace {

constexpr const char* publicEndpoint = "https://itunes.apple.com/lookup";

// Percent-encodes a query value: everything but the unreserved characters and ",".
std::string encodeQueryValue(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a byte above 127 held in a signed char would give a negative
    // index into hex. "/" is 0x2F, so it becomes "%2F"; a UTF-8 character is encoded byte by byte.
    for (unsigned char c : text) {
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alphanumeric || c == '-' || c == '.' || c == '_' || c == '~' || c == ',') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

GenreMap parseLookupResponse(std::span<const std::uint8_t> body) {
    using Json = nlohmann::json;
    Json json;
    try {
        json = Json::parse(body.begin(), body.end());
    } catch (const Json::exception&) {
        throw LookupError("the App Store lookup answer is not JSON");
    }
    if (!json.is_object() || !json.contains("results") || !json["results"].is_array()) {
        throw LookupError("the App Store lookup answer has no \"results\" array");
    }
    GenreMap genres;
    for (const Json& result : json["results"]) {
        // A single malformed result fails the whole answer, unlike a genre id that does not parse,
        // which is only left out.
        if (!result.is_object() || !result.contains("bundleId") || !result["bundleId"].is_string() ||
            !result.contains("primaryGenreName") || !result["primaryGenreName"].is_string() ||
            !result.contains("genreIds") || !result["genreIds"].is_array()) {
            throw LookupError("an App Store lookup result lacks its bundleId, primaryGenreName or genreIds");
        }
        AppGenre genre{result["primaryGenreName"].get<std::string>(), {}};
        for (const Json& id : result["genreIds"]) {
            if (!id.is_string()) throw LookupError("an App Store lookup result has a genre id that is not a string");
            if (const auto value = parseGenreId(id.get<std::string>())) genre.genreIds.push_back(*value);
        }
        genres.try_emplace(result["bundleId"].get<std::string>(), std::move(genre));  // the first answer counts
    }
    return genres;
}

std::string ITunesLookup::endpoint() {
    const char* configured = std::getenv("ARRANZO_LOOKUP_URL");
    // A variable that is set but empty counts as unset.
    return configured && *configured ? configured : publicEndpoint;
}

std::string ITunesLookup::requestURL(std::span<const std::string> bundleIds, const std::string& country) const {
    std::string ids;
    for (const std::string& id : bundleIds) ids += (ids.empty() ? "" : ",") + id;
    // A configured endpoint may carry a query of its own, which is then extended with "&". For ids
    // "a" and "b" in "kr", the plain endpoint gets "?bundleId=a,b&country=kr".
    return endpoint_ + (endpoint_.find('?') == std::string::npos ? "?" : "&") + "bundleId=" + encodeQueryValue(ids) +
           "&country=" + encodeQueryValue(country);
}

GenreMap ITunesLookup::genres(const std::vector<std::string>& bundleIds, const std::string& country) const {
    GenreMap found;
    for (std::size_t start = 0; start < bundleIds.size(); start += batchSize) {
        // The last batch may be shorter: 45 ids give batches of 20, 20 and 5. An empty list makes
        // no request.
        const std::span<const std::string> batch(bundleIds.data() + start, std::min(batchSize, bundleIds.size() - start));
        // The fetched bytes are gone once the map is built, which is fine because the map owns its
        // strings.
        for (auto& [id, genre] : parseLookupResponse(fetcher_.data(requestURL(batch, country)))) {
            found.try_emplace(id, std::move(genre));  // an earlier answer wins
        }
    }
    return found;
}

GenreMap ITunesLookup::genres(const std::vector<std::string>& bundleIds) const {
    GenreMap found = genres(bundleIds, country_);
    // The comparison is exact, so the country must be lower-case for the second pass to be
    // skipped.
    if (country_ == "us") return found;
    std::vector<std::string> unknown;
    for (const std::string& id : bundleIds) {
        if (!found.contains(id)) unknown.push_back(id);
    }
    if (unknown.empty()) return found;
    // If "kr" knows two of three apps, only the third is asked for here. A failure in this pass
    // also discards what the first one found.
    for (auto& [id, genre] : genres(unknown, "us")) found.try_emplace(id, std::move(genre));
    return found;
}

}  // namespace gridmoor
