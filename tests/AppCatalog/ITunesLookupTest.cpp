/*
 * Follows bundle ids on their way to genres: building the address, fetching it, parsing the answer
 * and choosing the country to ask. Most lookup tests use a fake fetcher that computes its answer
 * from the address and records it, so batching, order and fallback are read off the recorded
 * addresses. The CurlFetcher tests go through a loopback socket to a local server instead, mostly
 * checking the body or the request line that arrived. The last test sets locale variables and
 * compares the default country.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>

#include "AppCatalog/CurlFetcher.hpp"
#include "AppCatalog/Country.hpp"
#include "AppCatalog/ITunesLookup.hpp"
#include "LocalHttpServer.hpp"
#include "support/ScopedEnv.hpp"

using namespace gridmoor;

namespace {

Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Answers from a function of the address and remembers every address asked for.
class FakeFetcher : public HTTPFetching {
public:
    explicit FakeFetcher(std::function<std::string(const std::string&)> answer) : answer_(std::move(answer)) {}
    Bytes data(const std::string& url) override {
        // Recorded before the answer is computed, so a request whose answer throws still counts.
        urls.push_back(url);
        return bytesOf(answer_(url));
    }
    std::vector<std::string> urls;

private:
    std::function<std::string(const std::string&)> answer_;
};

// Returns the value still percent-encoded, from after "key=" up to the next '&' or the end; a
// missing key gives an empty string. In "?bundleId=com.app40&country=us", bundleId gives
// "com.app40" and country, with no '&' after it, gives "us".
std::string query(const std::string& url, const std::string& key) {
    const std::size_t at = url.find(key + "=");
    if (at == std::string::npos) return "";
    const std::size_t end = url.find('&', at);
    return url.substr(at + key.size() + 1, end == std::string::npos ? std::string::npos : end - at - key.size() - 1);
}

// Yields one part more than there are commas: "a,b" pushes "a", moves start to 2 and then pushes
// "b". Empty text gives one empty part, not an empty list.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1) out.push_back(text.substr(start, comma - start));
    out.push_back(text.substr(start));
    return out;
}

// The genre id is written as a JSON string, since the parser refuses numeric ones.
std::string result(const std::string& id, const std::string& genre = "6015") {
    return R"({"bundleId": ")" + id + R"(", "primaryGenreName": "Finance", "genreIds": [")" + genre + R"("]})";
}

// A store that knows the ids in `known`, answering with results for them only.
std::function<std::string(const std::string&)> store(std::map<std::string, std::vector<std::string>> knownByCountry) {
    // The map is captured by value because the returned function outlives this call.
    return [knownByCountry](const std::string& url) {
        // at() throws for a country the test did not list, so a request to an unexpected store
        // cannot pass unnoticed.
        const auto& known = knownByCountry.at(query(url, "country"));
        std::string results;
        for (const std::string& id : split(query(url, "bundleId"))) {
            if (std::find(known.begin(), known.end(), id) == known.end()) continue;
            results += (results.empty() ? "" : ",") + result(id);
        }
        // The count stays 0 whatever the array holds, so a lookup that relied on it instead of the
        // results would fail these tests.
        return R"({"resultCount": 0, "results": [)" + results + "]}";
    };
}

std::vector<std::string> ids(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("com.app" + std::to_string(i));
    return out;
}

}  // namespace

TEST(LookupResponse, ReadsResultsAsTheServiceWritesThem) {
    const GenreMap genres = parseLookupResponse(bytesOf(R"({"results": [
        {"bundleId": "com.a", "primaryGenreName": "Games", "genreIds": ["6014", "Games", "+7003", "-1"], "trackName": "A"},
        {"bundleId": "com.a", "primaryGenreName": "Other", "genreIds": ["6000"]},
        {"bundleId": "com.B", "primaryGenreName": "Finance", "genreIds": []}]})"));
    // "+7003" and "-1" are read as signed numbers while "Games" is dropped. The second com.a entry
    // does not overwrite the first.
    EXPECT_EQ(genres.at("com.a"), (AppGenre{"Games", {6014, 7003, -1}}));  // first answer; letters dropped
    EXPECT_EQ(genres.at("com.B"), (AppGenre{"Finance", {}}));
    EXPECT_EQ(genres.size(), 2u);

    // One malformed entry fails the whole answer: a missing field or a genre id given as a number
    // is treated like a page that is not JSON at all.
    for (const char* bad : {"<html>503</html>", "{}", R"({"results": {}})", R"({"results": [{"bundleId": "a"}]})",
                            R"({"results": [{"bundleId": "a", "primaryGenreName": "x", "genreIds": [6014]}]})"}) {
        EXPECT_THROW(parseLookupResponse(bytesOf(bad)), LookupError) << bad;
    }
}

TEST(ITunesLookup, RequestsBatchesOfTwentyInOrder) {
    // 41 ids split into 20, 20 and 1, which shows both full batches and a remainder. The us store
    // knows them all, so each request is a batch and none is a second try.
    FakeFetcher fetcher(store({{"us", ids(41)}}));
    const GenreMap found = ITunesLookup(fetcher, "us", "https://lookup.test/lookup").genres(ids(41));
    EXPECT_EQ(found.size(), 41u);
    ASSERT_EQ(fetcher.urls.size(), 3u);
    EXPECT_EQ(split(query(fetcher.urls[0], "bundleId")).size(), 20u);
    EXPECT_EQ(split(query(fetcher.urls[1], "bundleId")).size(), 20u);
    EXPECT_EQ(split(query(fetcher.urls[2], "bundleId")), (std::vector<std::string>{"com.app40"}));
    // The first 52 characters end just before the second id's digit, enough to show that the ids
    // keep their order and are joined by a plain comma.
    EXPECT_EQ(fetcher.urls[0].substr(0, 52), "https://lookup.test/lookup?bundleId=com.app0,com.app");
    EXPECT_EQ(fetcher.urls[2], "https://lookup.test/lookup?bundleId=com.app40&country=us");
}

TEST(ITunesLookup, AsksTheUsStoreOnlyForWhatTheLocalStoreLacks) {
    // Of com.app0 to com.app3, kr knows 0 and 2, so 1 and 3 go on to us. That store knows only 1,
    // and com.app3 ends up with no entry: three results from four ids.
    FakeFetcher fetcher(store({{"kr", {"com.app0", "com.app2"}}, {"us", {"com.app1"}}}));
    const GenreMap found = ITunesLookup(fetcher, "kr", "https://lookup.test/lookup").genres(ids(4));
    EXPECT_EQ(found.size(), 3u);
    ASSERT_EQ(fetcher.urls.size(), 2u);
    EXPECT_EQ(query(fetcher.urls[1], "country"), "us");
    EXPECT_EQ(query(fetcher.urls[1], "bundleId"), "com.app1,com.app3");

    FakeFetcher us(store({{"us", {"com.app1"}}}));
    ITunesLookup(us, "us", "https://lookup.test/lookup").genres(ids(4));
    EXPECT_EQ(us.urls.size(), 1u);  // nothing asked twice in the us store

    // An empty id list must cause no request; this store knows no country, so any request would
    // throw.
    FakeFetcher idle(store({}));
    EXPECT_TRUE(ITunesLookup(idle, "kr").genres({}).empty());
    EXPECT_TRUE(idle.urls.empty());
}

TEST(ITunesLookup, AnswersForAppsNotAskedForAreKeptAndOddIdsAreEncoded) {
    FakeFetcher fetcher([](const std::string&) { return R"({"results": [)" + result("com.extra") + "]}"; });
    const ITunesLookup lookup(fetcher, "us", "https://lookup.test/lookup");
    EXPECT_TRUE(lookup.genres({"com.asked"}).contains("com.extra"));
    // '&' and '=' inside an id must be escaped or they would read as another parameter. "é"
    // becomes its two UTF-8 bytes, and only the comma between ids stays plain.
    EXPECT_EQ(lookup.requestURL(std::vector<std::string>{"a b&c=d", "é"}, "us"),
              "https://lookup.test/lookup?bundleId=a%20b%26c%3Dd,%C3%A9&country=us");
}

TEST(ITunesLookup, TheFirstFailureEndsTheLookup) {
    int calls = 0;
    FakeFetcher fetcher([&](const std::string& url) -> std::string {
        // Fails the second of three batches. Two recorded addresses then prove that the third was
        // never requested, and the first batch's answers are not returned either.
        if (++calls == 2) throw FetchError("network down");
        return store({{"us", ids(41)}})(url);
    });
    EXPECT_THROW(ITunesLookup(fetcher, "us").genres(ids(41)), FetchError);
    EXPECT_EQ(fetcher.urls.size(), 2u);

    // Here the fetch itself succeeds and the content is unreadable, which raises a LookupError and
    // not a FetchError.
    FakeFetcher errorPage([](const std::string&) { return std::string("<html>Service Unavailable</html>"); });
    EXPECT_THROW(ITunesLookup(errorPage, "us").genres(ids(1)), LookupError);
}

TEST(ITunesLookup, TheAddressIsASetting) {
    ::unsetenv("ARRANZO_LOOKUP_URL");
    EXPECT_EQ(ITunesLookup::endpoint(), "https://itunes.apple.com/lookup");
    ::setenv("ARRANZO_LOOKUP_URL", "http://127.0.0.1:9/lookup", 1);
    // The variable is read on each call, so a change takes effect within the same process.
    EXPECT_EQ(ITunesLookup::endpoint(), "http://127.0.0.1:9/lookup");
    ::unsetenv("ARRANZO_LOOKUP_URL");
}

TEST(CurlFetcher, FetchesFromARealServerWhateverTheStatus) {
    // A 404 hands back its body just as a 200 does; the fetcher does not judge the status, and an
    // error page is left for the parser to refuse.
    for (int status : {200, 404}) {
        test::LocalHttpServer server(status, R"({"results": []})");
        const Bytes body = CurlFetcher().data(server.url("/lookup?bundleId=a&country=us"));
        EXPECT_EQ(std::string(body.begin(), body.end()), R"({"results": []})");
        EXPECT_EQ(server.requestLines(), (std::vector<std::string>{"GET /lookup?bundleId=a&country=us HTTP/1.1"}));
    }
}

TEST(CurlFetcher, DrivesTheLookupEndToEnd) {
    test::LocalHttpServer server(200, R"({"resultCount": 1, "results": [)" + result("com.a", "6014") + "]}");
    CurlFetcher fetcher;
    // The server gives the same answer to any request, and it lacks com.b. With us as the local
    // store there is no fallback, hence a single request line.
    const GenreMap found = ITunesLookup(fetcher, "us", server.url("/lookup")).genres({"com.a", "com.b"});
    EXPECT_EQ(found.at("com.a").genreIds, (std::vector<std::int64_t>{6014}));
    EXPECT_EQ(server.requestLines(), (std::vector<std::string>{"GET /lookup?bundleId=com.a,com.b&country=us HTTP/1.1"}));
}

TEST(CurlFetcher, RefusesWhatItMustNotFetch) {
    {
        test::LocalHttpServer server(200, std::string(5000, 'x'));
        CurlFetcher small(CurlFetcher::Limits{std::chrono::seconds(10), 1000, {}});
        try {
            small.data(server.url("/big"));
            // Reached only if the oversized body was accepted. The exception is caught by hand
            // because its message is checked as well as its type.
            ADD_FAILURE() << "fetched";
        } catch (const FetchError& e) {
            EXPECT_NE(std::string(e.what()).find("larger than 1000 bytes"), std::string::npos) << e.what();
        }
    }
    for (const char* url : {"http://example.com/lookup", "ftp://127.0.0.1/x", "file:///etc/passwd", "not an address"}) {
        EXPECT_THROW(CurlFetcher().data(url), FetchError) << url;
    }
    int closedPort;
    {
        // Borrows a port number from a server that is gone by the end of the block, so the
        // connection below finds no listener.
        test::LocalHttpServer server(200, "");
        closedPort = server.port();
    }
    EXPECT_THROW(CurlFetcher().data("http://127.0.0.1:" + std::to_string(closedPort) + "/"), FetchError);
}

// The store asked first is the user's: the region of the locale, by the usual precedence.
TEST(DefaultCountry, IsTheLocalesRegionInLowerCaseOrElseUS) {
    struct Case {
        std::optional<std::string> all, messages, lang;
        const char* country;
    };
    // LC_ALL outranks LC_MESSAGES, which outranks LANG, and the first non-empty one decides alone:
    // "C" in LC_ALL gives us even with a Korean LANG. The region sits between '_' and any '.' or
    // '@', so "sr_RS@latin" gives "rs".
    const Case cases[] = {
        {std::nullopt, std::nullopt, "ko_KR.UTF-8", "kr"},
        {"de_DE@euro", "fr_FR.UTF-8", "ko_KR.UTF-8", "de"},
        {"", "fr_FR.UTF-8", "ko_KR.UTF-8", "fr"},  // an empty variable counts as unset
        {"sr_RS@latin", std::nullopt, std::nullopt, "rs"},
        {"C", std::nullopt, "ko_KR.UTF-8", "us"},  // the C locale has no region
        {"C.UTF-8", std::nullopt, std::nullopt, "us"},
        {"POSIX", std::nullopt, std::nullopt, "us"},
        {"en", std::nullopt, std::nullopt, "us"},
        {"es_419.UTF-8", std::nullopt, std::nullopt, "us"},  // a numeric region is no store
        {std::nullopt, std::nullopt, std::nullopt, "us"},
    };
    for (const Case& c : cases) {
        // An unset variable prints as "-" and an empty one as nothing, so a failure shows which
        // row it came from.
        SCOPED_TRACE(c.all.value_or("-") + " " + c.messages.value_or("-") + " " + c.lang.value_or("-"));
        const gridmoor::test::ScopedEnv env({{"LC_ALL", c.all}, {"LC_MESSAGES", c.messages}, {"LANG", c.lang}});
        EXPECT_EQ(gridmoor::defaultCountry(), c.country);
    }
}
