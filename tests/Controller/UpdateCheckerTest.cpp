// The update check: the feed read only when asked, never in a fixture launch, and its answer.

#include <gtest/gtest.h>

#include "Controller/UpdateChecker.hpp"
#include "support/ManualScheduler.hpp"
#include "support/ScopedEnv.hpp"

using arranzo::UpdateAnswer;
using arranzo::UpdateChecker;

namespace {

// Answers a fetch from memory with whatever body the test last set, or throws a fetch error when
// told to fail. The address is noted before the throw, so a failed fetch still counts as asked.
struct Feed : gridmoor::HTTPFetching {
    std::string body;
    bool fails = false;
    std::vector<std::string> asked;
    gridmoor::Bytes data(const std::string& url) override {
        asked.push_back(url);
        if (fails) throw gridmoor::FetchError("Could not resolve host: updates.arranzo.app");
        return gridmoor::Bytes(body.begin(), body.end());
    }
};

}  // namespace

TEST(UpdateChecker, ReadsTheFeedWhenAskedAndAnswers) {
    const gridmoor::test::ScopedEnv env({{"ARRANZO_UPDATE_FEED_URL", std::optional<std::string>("https://example.test/feed.json")}});
    arranzo::test::ManualScheduler scheduler;
    auto feed = std::make_shared<Feed>();
    UpdateChecker checker(feed, scheduler, "1.9.2", true);
    EXPECT_TRUE(feed->asked.empty());  // nothing at start
    struct Case {
        const char* name;
        std::string body;
        bool fails;
        std::size_t answer;  // index in the variant: up to date, newer, failed
    };
    // Versions compare by number, part by part: 1.10.0 is newer than 1.9.2 because 10 beats 9,
    // though as text it would sort first. The file address turns even a newer 2.0 into a failure.
    const Case cases[] = {
        {"newer", R"({"version": "1.10.0", "notes": "Faster.", "url": "https://arranzo.app/download"})", false, 1},
        {"the same", R"({"version": "1.9.2", "url": "https://arranzo.app/download"})", false, 0},
        {"older", R"({"version": "1.9", "url": "https://arranzo.app/download"})", false, 0},
        {"a page that is not on the web", R"({"version": "2.0", "url": "file:///etc/passwd"})", false, 2},
        {"not a feed", "<html>", false, 2},
        {"offline", "", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feed->body = c.body;
        feed->fails = c.fails;
        // Fresh for each case, so an answer left from the one before can't pass for this one.
        std::optional<UpdateAnswer> answer;
        checker.check([&](const UpdateAnswer& a) { answer = a; });
        EXPECT_FALSE(checker.canCheck());  // one at a time
        scheduler.settle();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->value.index(), c.answer);
        EXPECT_TRUE(checker.canCheck());
    }
    EXPECT_EQ(feed->asked.back(), "https://example.test/feed.json");
    EXPECT_TRUE(UpdateChecker::isNewer("2.0", "1.99.9"));
    // A missing part counts as zero, so 1.2.0 and 1.2 are the same version.
    EXPECT_FALSE(UpdateChecker::isNewer("1.2.0", "1.2"));

    UpdateChecker fixture(feed, scheduler, "1.0", false);
    EXPECT_FALSE(fixture.canCheck());
    // The feed is shared with the first checker and already holds its requests, so the count is
    // compared, not emptiness.
    const auto before = feed->asked.size();
    fixture.check([](const UpdateAnswer&) { FAIL(); });
    // Runs anything the refused check might have queued; without it a late fetch would go unseen.
    scheduler.settle();
    EXPECT_EQ(feed->asked.size(), before);
}
