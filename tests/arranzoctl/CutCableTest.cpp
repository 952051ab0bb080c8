// arranzoctl apply through a cable that cuts requests: fifty applies at each rate, alternating
// two layouts. Nothing is reported verified that the phone does not hold, the phone never
// holds a mixture, every backup reads back, and no output carries the device library's words.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include "Files/Files.hpp"
#include "LayoutModel/IconState.hpp"
#include "LayoutModel/LayoutDiff.hpp"
#include "LayoutModel/LayoutFile.hpp"
#include "arranzoctl/RunArranzoctl.hpp"
#include "support/CutConnection.hpp"
#include "support/SimulatedPhone.hpp"

namespace fs = std::filesystem;
using arranzoctl::test::run;
using gridmoor::IconState;
using Json = nlohmann::json;

namespace {

// The two place every app, folder and widget alike.
bool places(const IconState& a, const IconState& b) { return gridmoor::LayoutDiff(a, b).isEmpty() && a.otherItemCount() == b.otherItemCount(); }

}  // namespace

TEST(CutCable, FiftyAppliesAtEachRateLoseNothingAndSayWhereThePhoneStands) {
    struct Rate {
        const char* text;
        int atLeastVerified;
    };
    for (const Rate rate : {Rate{"0.03", 49}, Rate{"0.10", 47}}) {
        SCOPED_TRACE(rate.text);
        gridmoor::test::SimulatedPhone phone({"--seed", "11"});
        ASSERT_TRUE(phone.ready());
        const fs::path dir = phone.stateDirectory();
        const fs::path backups = dir / "backups";
        const auto readPhone = [&] {
            // Read with the cable whole, so that the check itself is never cut.
            EXPECT_EQ(phone.command("drop-rate 0"), "ok drop-rate 0");
            const auto read = run({"device", "read", (dir / "now.plist").string()});
            EXPECT_EQ(read.status, 0) << read.err;
            EXPECT_EQ(phone.command(std::string("drop-rate ") + rate.text), std::string("ok drop-rate ") + rate.text);
            return IconState::parse(gridmoor::readFile((dir / "now.plist").string()));
        };
        const IconState original = readPhone();
        IconState other = original;
        std::swap(other.lists.at(1).at(4), other.lists.at(1).at(5));
        std::swap(other.lists.at(2).at(0), other.lists.at(2).at(2));
        const IconState layouts[] = {other, original};
        const fs::path files[] = {dir / "a.plist", dir / "b.plist"};
        for (int i = 0; i < 2; ++i) {
            gridmoor::writeFileAtomically(files[i].string(), gridmoor::encodeLayout(layouts[i], gridmoor::LayoutFormat::binary));
        }

        int verified = 0, failed = 0, rewritten = 0, lies = 0, mixed = 0;
        std::map<std::string, int> failedHolding;
        const auto start = std::chrono::steady_clock::now();
        for (int n = 0; n < 50; ++n) {
            const int which = n % 2;
            const auto outcome = run({"apply", files[which].string(), "--backups", backups.string(), "--json"});
            EXPECT_FALSE(gridmoor::test::hasLibraryText(outcome.out + outcome.err)) << outcome.out << outcome.err;
            const IconState now = readPhone();
            mixed += !places(now, layouts[0]) && !places(now, layouts[1]);
            Json report;
            try {
                report = Json::parse(outcome.out);
            } catch (const std::exception&) {
                ADD_FAILURE() << "apply " << n << " printed no JSON: " << outcome.out << outcome.err;
                continue;
            }
            if (report.value("verified", false)) {
                ++verified;
                EXPECT_EQ(outcome.status, 0);
                lies += !places(now, layouts[which]);
                rewritten += report["attempts"].get<int>() > 1;
            } else {
                ++failed;
                const std::string holds = report.value("phone", "");
                ++failedHolding[holds];
                // What it says the phone holds, it holds.
                if (holds == "target") lies += !places(now, layouts[which]);
                if (holds == "original") lies += !places(now, layouts[1 - which]);
                EXPECT_NE(report.value("error", ""), "") << outcome.out;
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::string stats = phone.command("stats");
        std::cout << "cut rate " << rate.text << ": " << verified << " of 50 verified (" << rewritten << " written twice), " << failed
                  << " failed (original " << failedHolding["original"] << ", target " << failedHolding["target"] << ", unknown "
                  << failedHolding["unknown"] << "), " << lies << " untrue, " << mixed << " mixed; " << seconds << " s; " << stats << '\n';
        EXPECT_EQ(lies, 0);
        EXPECT_EQ(mixed, 0);
        EXPECT_GE(verified, rate.atLeastVerified);
        EXPECT_GT(gridmoor::test::cutsIn(stats), 10) << stats;
        // Every backup reads back as a whole layout.
        int readable = 0;
        for (const auto& entry : fs::directory_iterator(backups)) {
            if (entry.path().extension() != ".plist") continue;
            EXPECT_NO_THROW(IconState::parse(gridmoor::readFile(entry.path().string()))) << entry.path();
            ++readable;
        }
        EXPECT_GE(readable, verified);
    }
}

// The program killed while it waits for a phone that shows writes late: the record it leaves
// makes the next run say which layout the phone holds, once.
TEST(CutCable, AWriteCutShortByTheProgramEndingIsToldNextTime) {
    gridmoor::test::SimulatedPhone phone({"--apply-delay", "2500"});
    ASSERT_TRUE(phone.ready());
    const fs::path dir = phone.stateDirectory();
    const fs::path backups = dir / "backups";
    ASSERT_EQ(run({"device", "read", (dir / "now.plist").string()}).status, 0);
    IconState target = IconState::parse(gridmoor::readFile((dir / "now.plist").string()));
    std::swap(target.lists.at(1).at(4), target.lists.at(1).at(5));
    gridmoor::writeFileAtomically((dir / "target.plist").string(), gridmoor::encodeLayout(target, gridmoor::LayoutFormat::binary));

    // Killed as soon as the phone has the write, while it reads back a write not shown yet.
    const std::string file = (dir / "target.plist").string(), folder = backups.string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl(ARRANZOCTL_PATH, ARRANZOCTL_PATH, "apply", file.c_str(), "--backups", folder.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const bool written = phone.statsReach("writes=1");
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(written);
    ASSERT_TRUE(WIFSIGNALED(status)) << "it ended by itself before it was killed";
    std::size_t records = 0;
    for (const auto& entry : fs::directory_iterator(backups)) records += entry.path().string().ends_with(".write.json");
    ASSERT_EQ(records, 1u);

    std::this_thread::sleep_for(std::chrono::milliseconds(3000));  // by now the phone shows the write, 2.5 s after it came
    const auto told = run({"apply", (dir / "target.plist").string(), "--backups", backups.string()});
    EXPECT_EQ(told.status, 0) << told.err;
    EXPECT_NE(told.err.find("The last write to this iPhone was interrupted. It now has the new layout."), std::string::npos) << told.err;
    EXPECT_NE(told.err.find("backed up in"), std::string::npos) << told.err;
    const auto again = run({"apply", (dir / "target.plist").string(), "--backups", backups.string()});
    EXPECT_EQ(again.err.find("interrupted"), std::string::npos) << again.err;
}
