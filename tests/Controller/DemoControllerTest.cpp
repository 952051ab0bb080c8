// The demo iPhone in place of the user's phone, on a scripted transport and a fake launcher.

#include <gtest/gtest.h>

#include <cstring>

#include "Controller/ScriptedPhone.hpp"
#include "Safety/Backup.hpp"

namespace {

// A demo phone that the test starts, ends and reports on: its phone is another scripted
// transport, its stores scratch folders of their own.
struct FakeDemo : arranzo::DemoLauncher {
    std::shared_ptr<Transport> transport = std::make_shared<Transport>();
    std::filesystem::path folder;
    std::function<void(arranzo::DemoSetup)> ready;
    std::function<void(std::string)> ended;
    int starts = 0, stops = 0;
    explicit FakeDemo(std::filesystem::path at) : folder(std::move(at)) { transport->plugged = {DeviceInfo{"00008110-DEMO", 9, true}}; }
    void start(std::function<void(arranzo::DemoSetup)> onReady, std::function<void(std::string)> onEnded) override {
        ++starts;
        ready = std::move(onReady);
        ended = std::move(onEnded);
    }
    void stop() override {
        ++stops;
        ready = nullptr;
        ended = nullptr;
    }
    void becomeReady() {
        const char* const answer = R"({"resultCount": 1, "results": [{"bundleId": "com.example.game", "primaryGenreName": "Games", "genreIds": ["6014"]}]})";
        std::exchange(ready, nullptr)(arranzo::DemoSetup{
            transport, std::make_shared<gridmoor::FileBackupStore>(folder / "backups"),
            std::make_shared<gridmoor::IconCache>(folder / "icons"),
            [answer](const std::vector<std::string>&, const arranzo::GenreRequest&) {
                return gridmoor::parseLookupResponse(gridmoor::Bytes(answer, answer + std::strlen(answer)));
            },
            gridmoor::ChoicesFile(folder / "choices.json")});
    }
};

}  // namespace

// The demo iPhone stands in for the user's phone with stores of its own, and hands back to the
// user's phone when asked, when it stops, or when a real phone is plugged in and the user agrees.
TEST(DemoController, TriesTheDemoIPhoneAndLeavesItForARealOne) {
    Controller c;
    auto demo = std::make_shared<FakeDemo>(c.scratch / "demo");
    c.model->demoPhone().setDemoLauncher(demo);
    c.model->connection().start();
    c.scheduler.settle();
    ASSERT_EQ(c.phase(), Phase::Case::searching);
    ASSERT_TRUE(c.model->demoPhone().canTryDemo());

    c.model->demoPhone().tryDemo();
    EXPECT_EQ(c.model->demoPhone().demo(), WindowController::Demo::starting);
    EXPECT_EQ(c.phase(), Phase::Case::connecting);
    EXPECT_FALSE(c.model->connection().isPolling());  // the user's daemon is not searched meanwhile
    c.model->connection().start();                    // the window shown while it starts changes nothing
    EXPECT_FALSE(c.model->connection().isPolling());
    demo->becomeReady();
    c.scheduler.settle();
    ASSERT_EQ(c.phase(), Phase::Case::ready) << c.model->connection().phase().message;
    EXPECT_EQ(c.model->demoPhone().demo(), WindowController::Demo::on);
    EXPECT_EQ(c.model->connection().connectedUdid(), "00008110-DEMO");
    EXPECT_EQ(c.transport->opens, 0);

    // Organising by purpose asks nothing: the demo's genres never leave the machine.
    c.model->organizer().organize();
    EXPECT_FALSE(c.model->modal().has_value());
    c.scheduler.settle();
    ASSERT_TRUE(c.model->editor().pendingTarget().has_value());
    EXPECT_FALSE(c.model->organizer().storeLookup().has_value());  // the user's answer is still theirs to give
    c.model->writer().confirmApply(true);
    c.scheduler.settle();
    ASSERT_TRUE(c.model->writer().outcome().has_value());
    c.model->writer().closeOutcome();
    EXPECT_EQ(gridmoor::FileBackupStore(c.scratch / "demo" / "backups").list().size(), 1u);
    EXPECT_TRUE(gridmoor::FileBackupStore(c.scratch / "backups").list().empty());
    EXPECT_TRUE(std::filesystem::exists(c.scratch / "demo" / "icons"));

    // A real phone is plugged in: offered once; staying keeps the demo and asks no more.
    c.transport->plugged = {phoneA};
    c.scheduler.advance(2s);
    ASSERT_EQ(c.model->demoPhone().realPhoneOffer(), phoneA.udid);
    EXPECT_EQ(c.model->modal()->kind, arranzo::Modal::Case::switchToPhone);
    c.model->demoPhone().stayInDemo();
    c.scheduler.advance(2s);
    c.scheduler.advance(2s);
    EXPECT_FALSE(c.model->demoPhone().realPhoneOffer().has_value());
    EXPECT_EQ(c.model->demoPhone().demo(), WindowController::Demo::on);
    // Unplugged and plugged in again, it is offered again; switching ends the demo and opens it.
    c.transport->plugged = {};
    c.scheduler.advance(2s);
    c.transport->plugged = {phoneA};
    c.scheduler.advance(2s);
    ASSERT_EQ(c.model->demoPhone().realPhoneOffer(), phoneA.udid);
    ASSERT_TRUE(c.model->editor().moveApp("com.example.game", gridmoor::DropTarget{gridmoor::DropTarget::Page{1, 0}}));
    c.model->demoPhone().switchToRealPhone();
    EXPECT_EQ(demo->stops, 1);
    EXPECT_EQ(c.model->demoPhone().demo(), WindowController::Demo::off);
    EXPECT_FALSE(c.model->editor().pendingTarget().has_value());  // the demo's edits do not follow
    c.scheduler.settle();
    ASSERT_EQ(c.phase(), Phase::Case::ready);
    EXPECT_EQ(c.model->connection().connectedUdid(), phoneA.udid);
    EXPECT_EQ(c.transport->opens, 1);
    c.model->writer().showBackups();
    c.scheduler.settle();
    EXPECT_TRUE(c.model->writer().backups().empty());  // the demo's backup is not the user's
    c.model->writer().setShowingBackups(false);

    // Unapplied changes on the user's phone: the demo, which would drop them, waits.
    ASSERT_TRUE(c.model->editor().moveApp("com.example.game", gridmoor::DropTarget{gridmoor::DropTarget::Page{1, 0}}));
    EXPECT_FALSE(c.model->demoPhone().canTryDemo());
    c.model->demoPhone().tryDemo();
    EXPECT_EQ(demo->starts, 1);
    c.model->editor().revert();

    // A start that fails, then a demo that stops by itself: each leaves a screen that says so,
    // and Try Again looks for the user's phone.
    c.model->demoPhone().tryDemo();
    ASSERT_EQ(demo->starts, 2);
    std::exchange(demo->ended, nullptr)("arranzo-phone-sim: cannot watch for signals");
    EXPECT_EQ(c.phase(), Phase::Case::failed);
    EXPECT_EQ(c.model->connection().phase().message, "The Demo iPhone couldn’t start.");
    EXPECT_EQ(c.model->connection().phase().hint, "arranzo-phone-sim: cannot watch for signals");
    EXPECT_EQ(c.model->demoPhone().demo(), WindowController::Demo::off);
    c.model->demoPhone().tryDemo();
    demo->becomeReady();
    c.scheduler.settle();
    ASSERT_EQ(c.phase(), Phase::Case::ready);
    std::exchange(demo->ended, nullptr)("The simulated iPhone stopped.");
    EXPECT_EQ(c.model->connection().phase().message, "The Demo iPhone stopped.");
    EXPECT_FALSE(c.model->connection().hasSession());
    c.model->connection().retry();
    c.scheduler.settle();
    EXPECT_EQ(c.phase(), Phase::Case::ready);
    EXPECT_EQ(c.model->connection().connectedUdid(), phoneA.udid);

    // Leave Demo while it starts: nothing lands afterwards.
    c.model->demoPhone().tryDemo();
    auto lateReady = demo->ready;
    c.model->demoPhone().leaveDemo();
    EXPECT_EQ(c.model->demoPhone().demo(), WindowController::Demo::off);
    c.scheduler.settle();
    lateReady(arranzo::DemoSetup{demo->transport, nullptr, nullptr, {}, {}});
    EXPECT_EQ(c.model->demoPhone().demo(), WindowController::Demo::off);
    c.scheduler.settle();
    EXPECT_EQ(c.model->connection().connectedUdid(), phoneA.udid);
}
