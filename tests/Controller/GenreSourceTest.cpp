// The genre source of normal launches against an App Store lookup service that takes the
// connection and never answers: it counts as out of reach after its time limit, so that
// organising goes on with the cached genres and the built-in tables.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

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
        source({"com.example.one", "com.example.two"});
        ADD_FAILURE() << "a store that never answers gave genres";
    } catch (const arranzo::GenresOffline& offline) {
        EXPECT_EQ(offline.withoutGenre(), 2u);
    }
    // Well before the transfer library's own minute.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    ::close(listener);
}
