// The genre source of normal launches: against an App Store lookup service that takes the
// connection and never answers, or answers slowly, it counts as out of reach after one time
// limit for the whole lookup, so that organising goes on with the cached genres and the
// built-in tables; the user's Cancel ends it at once; sorting without the App Store sends nothing.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "AppCatalog/GenreCache.hpp"
#include "AppCatalog/LocalHttpServer.hpp"
#include "Controller/GenreSource.hpp"
#include "support/ScopedEnv.hpp"
#include "support/ScratchDir.hpp"

TEST(GenreSource, AStoreThatNeverAnswersCountsAsOutOfReach) {
    // Listening without ever accepting: the connection is made, and no answer ever comes.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const gridmoor::test::ScopedEnv lookupUrl({{"ARRANZO_LOOKUP_URL", "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/lookup"}});
    gridmoor::test::ScratchDir scratch("silent-store");

    const auto source = arranzo::cachedGenreSource(scratch / "genres", "us", std::chrono::seconds(1));
    const auto started = std::chrono::steady_clock::now();
    try {
        source({"com.example.one", "com.example.two"}, {});
        ADD_FAILURE() << "a store that never answers gave genres";
    } catch (const arranzo::GenresOffline& offline) {
        EXPECT_EQ(offline.withoutGenre(), 2u);
    }
    // Well before the transfer library's own minute.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    ::close(listener);
}

namespace {

std::vector<std::string> manyIds(int count) {
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) ids.push_back("com.example.app" + std::to_string(i));
    return ids;
}

// Fails the test when the App Store is asked at all.
struct NoFetching : gridmoor::HTTPFetching {
    gridmoor::Bytes data(const std::string& url) override {
        ADD_FAILURE() << "asked the App Store: " << url;
        throw gridmoor::FetchError("not to be asked");
    }
};

}  // namespace

TEST(GenreSource, OneLimitForTheWholeLookupAndCancelEndsItAtOnce) {
    // Each batch of 20 is answered within the limit, but all of them together are not.
    gridmoor::test::LocalHttpServer store(200, R"({"resultCount": 0, "results": []})", std::chrono::milliseconds(700));
    const gridmoor::test::ScopedEnv lookupUrl({{"ARRANZO_LOOKUP_URL", store.url("/lookup")}});
    gridmoor::test::ScratchDir scratch("slow-store");
    const auto limited = arranzo::cachedGenreSource(scratch / "genres", "us", std::chrono::seconds(1));
    auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(limited(manyIds(60), {}), arranzo::GenresOffline);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1900));

    // The user's Cancel ends a lookup that has time left.
    const auto patient = arranzo::cachedGenreSource(scratch / "genres", "us", std::chrono::seconds(60));
    arranzo::GenreRequest request;
    request.cancelled = std::make_shared<std::atomic<bool>>(false);
    std::thread cancel([flag = request.cancelled] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        flag->store(true);
    });
    started = std::chrono::steady_clock::now();
    try {
        patient(manyIds(200), request);  // ten batches: seven seconds
        ADD_FAILURE() << "the cancelled lookup gave genres";
    } catch (const arranzo::GenresOffline& offline) {
        EXPECT_EQ(offline.withoutGenre(), 200u);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    cancel.join();
}

TEST(GenreSource, SortingWithoutTheAppStoreAsksItNothing) {
    gridmoor::test::ScratchDir scratch("no-store");
    const gridmoor::AppGenre finance{"Finance", {6015}};
    gridmoor::GenreCache(scratch / "genres").genres({"com.example.bank"}, [&](const std::vector<std::string>&) {
        return gridmoor::GenreMap{{"com.example.bank", finance}};
    });
    const auto source = arranzo::cachedGenreSource(scratch / "genres", "us", std::make_shared<NoFetching>());
    arranzo::GenreRequest without;
    without.lookUp = false;
    // Only cached apps asked about: their genres, as the store would give them.
    EXPECT_EQ(source({"com.example.bank"}, without), (gridmoor::GenreMap{{"com.example.bank", finance}}));
    // Some not cached: the offline path, with how many went without.
    try {
        source({"com.example.bank", "com.example.new"}, without);
        ADD_FAILURE() << "an app without a cached genre got one";
    } catch (const arranzo::GenresOffline& offline) {
        EXPECT_EQ(offline.cached(), (gridmoor::GenreMap{{"com.example.bank", finance}}));
        EXPECT_EQ(offline.withoutGenre(), 1u);
    }
}
