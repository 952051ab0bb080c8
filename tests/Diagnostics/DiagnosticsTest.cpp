// The application's command-line modes, run as the program itself: on the demo phone's files,
// and on the simulated phone over the real protocol. Every log line must carry the time stamp;
// the lines' texts are matched whole, the Korean ones exactly.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "support/ScratchDir.hpp"
#include "support/SimulatedPhone.hpp"

namespace fs = std::filesystem;

namespace {

// A line without a stamp is left out of `lines` but kept in `text`, so it fails the expectation
// that looks for it and still shows in the failure message.
struct Logged {
    // Stays -1 for a run that did not exit by itself, such as one ended by a signal, so it equals
    // no expected exit code.
    int status = -1;
    std::vector<std::string> lines;  // without their time stamps
    std::string text;                // everything, for failure messages
    // Matches a whole line, never a part of it: patterns must spell out leading spaces and escape
    // brackets, dots and parentheses.
    bool has(const std::string& pattern) const {
        const std::regex re(pattern);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_match(l, re); });
    }
    // For lines whose tail varies or does not matter. Searching backwards from position 0 can only
    // match at the very start, so the prefix is plain text and needs no escaping.
    bool starts(const std::string& prefix) const {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
};

// Runs arranzo with `arguments`, its data folders in `scratch`, and reads what it logged.
Logged run(const gridmoor::test::ScratchDir& scratch, const std::string& arguments, const std::string& environment = "") {
    // The shell empties this file at each run, so a result holds only its own run's lines even
    // when several runs share one scratch folder.
    const fs::path err = scratch / "stderr";
    // Without a display and with every data folder inside `scratch`, a run neither opens a window
    // on the desktop nor touches the user's own files. Runs given the same `scratch` do share
    // their data. `environment` stands before the program so that `env` reads it as assignments.
    // `arguments` goes to the shell unquoted and is split there, so a caller must quote paths in
    // it.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + scratch.path().string() + "' XDG_DATA_HOME='" +
                                (scratch / "data").string() + "' XDG_CACHE_HOME='" + (scratch / "cache").string() + "' TMPDIR='" +
                                (scratch / "tmp").string() + "' " + environment + " '" + ARRANZO_BINARY + "' " + arguments + " 2>'" +
                                err.string() + "'";
    // The folder named by TMPDIR must exist before the program starts; on later runs with the same
    // scratch folder this changes nothing.
    fs::create_directories(scratch / "tmp");
    const int status = std::system(command.c_str());
    Logged result;
    // `std::system` returns a wait status, not the exit code: on Linux an exit with 2 arrives as
    // 512, and WEXITSTATUS turns it back into 2.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(err);
    // UTC with milliseconds in brackets, then exactly one space. The group captures all that
    // follows, so an indented line keeps its own leading spaces, which is why some patterns below
    // begin with two or four.
    const std::regex stamp(R"re(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\] (.*)$)re");
    for (std::string line; std::getline(in, line);) {
        result.text += line + "\n";
        std::smatch m;
        if (std::regex_match(line, m, stamp)) result.lines.push_back(m[1]);
    }
    return result;
}

// A piece of regular expression, not text: it matches a duration with three decimals, such as
// 0.042s, and is joined into longer patterns.
const std::string seconds = R"re(\d+\.\d{3}s)re";

}  // namespace

TEST(Diagnostics, ClassifiesTheDemoPhonesFiles) {
    gridmoor::test::ScratchDir scratch("diagnostics");
    // Both modes are asked for at once; only the first may run, which the check for a missing
    // "color sort" line confirms at the end.
    const Logged r = run(scratch, "--classify --fixture --color-sort");  // classify is tested first
    EXPECT_EQ(r.status, 0) << r.text;
    // The patterns pin what must hold and leave other counts open: nothing unclassified, which
    // agrees with 100.0%, at least one target page, and an empty preflight list.
    for (const std::string& pattern :
         {"classify: " + seconds, std::string(R"re(Work \(\d+\))re"), std::string(R"re(Life & Family \(\d+\))re"), std::string(R"re(Archive \(1\))re"),
          std::string(R"re(  Tips \[com\.apple\.tips\] — Known app list)re"), std::string(R"re(  Clock \[com\.apple\.mobiletimer\] — Known app list)re"), std::string(R"re(미분류 \(0\))re"),
          std::string(R"re(classified 100\.0% of 134 movable apps)re"), std::string(R"re(agreement with manual layout \d+/\d+)re"),
          std::string(R"re(target: pages \[(\d+, )*\d+\], preflight \[\])re")}) {
        EXPECT_TRUE(r.has(pattern)) << pattern << "\n" << r.text;
    }
    EXPECT_FALSE(r.starts("color sort")) << r.text;
}

// What the user taught the window comes first, with its own reason.
TEST(Diagnostics, ClassifyShowsTheUsersEarlierChoices) {
    gridmoor::test::ScratchDir scratch("diagnostics");
    fs::create_directories(scratch / "data" / "Arranzo");
    // The stream is a temporary that closes at the end of this statement, so the choices are fully
    // on disk before the program starts and reads its data folder.
    std::ofstream(scratch / "data" / "Arranzo" / "choices.json")
        << R"({"format": "arranzo-choices", "version": 1, "choices": {"com.spotify.client": {"group": "work"}}})";
    const Logged r = run(scratch, "--classify --fixture");
    EXPECT_EQ(r.status, 0) << r.text;
    EXPECT_TRUE(r.has(R"re(  .+ \[com\.spotify\.client\] — Your earlier choice)re")) << r.text;
}

TEST(Diagnostics, SortsTheDemoPhonesFilesByColourWithAndWithoutThePrototype) {
    gridmoor::test::ScratchDir scratch("diagnostics");
    const fs::path out = scratch / "snapshots";
    // The quotes reach the shell and keep the path one argument even if it holds spaces.
    const Logged r = run(scratch, "--color-sort --fixture --snapshot-dir='" + out.string() + "'");
    EXPECT_EQ(r.status, 0) << r.text;
    // Lines that depend only on the demo files are matched with their exact names and counts;
    // measured values only by their form, such as h=0.083 s=1.00 v=0.50. The snapshot path is used
    // as a pattern too, where each dot also matches itself.
    for (const std::string& pattern : {
             "color sort: " + seconds,
             std::string(R"re(== 배경색 \(\d+\))re"),
             std::string(R"re(  1\. .+ \[[^\]]+\] h=\d\.\d{3} s=\d\.\d{2} v=\d\.\d{2})re"),
             std::string(R"re(== 흰 배경 \(\d+\))re"),
             std::string(R"re(아이콘 없음 \(3\): \["com\.innersloth\.amongus", "com\.nytimes\.crossword", "com\.king\.bubblewitch3"\])re"),
             std::string(R"re(개발·테스트 폴더 \(11\): \[.*"Pulse Dev"\])re"),
             std::string(R"re(보관 폴더 \(1\): \["Tips"\])re"),
             std::string(R"re(== 프로토타입 비교 \(프로토타입 \d+개, 우리 \d+개, 공통 \d+개\))re"),
             std::string(R"re(  프로토타입에만: \[.*\])re"),
             std::string(R"re(  우리에게만: \[.*\])re"),
             std::string(R"re(  그룹이 다른 앱 \(\d+\): \[.*\])re"),
             std::string(R"re(  배경색 순서: 공통 \d+개 중 최장 공통 부분열 \d+개)re"),
             std::string(R"re(    프로토타입: .+ > .+)re"),
             std::string(R"re(    우리:       .+ > .+)re"),
             std::string(R"re(  흰 배경 순서: 공통 \d+개 중 최장 공통 부분열 \d+개)re"),
             std::string(R"re(target: pages \[(\d+, )*\d+\], last page \[.*\], preflight \[\])re"),
             "snapshot: " + out.string(),
         }) {
        EXPECT_TRUE(r.has(pattern)) << pattern << "\n" << r.text;
    }
    // The log line only says that a snapshot was written; this looks for the file itself.
    EXPECT_TRUE(fs::is_regular_file(out / "page-1.png"));

    // A copy of the demo phone without the reference design: no comparison, still done.
    const fs::path copy = scratch / "fixtures";
    // Without the recursive option only the files at the top of the folder would be copied, not
    // those in its subfolders.
    fs::copy(fs::path(ARRANZO_SOURCE_DIR) / "fixtures", copy, fs::copy_options::recursive);
    // Removing an absent file is no error, so it is the check for a missing comparison line below
    // that shows the reference is really gone.
    fs::remove(copy / "color-prototype.json");
    const Logged bare = run(scratch, "--color-sort --fixture", "ARRANZO_FIXTURES_DIR='" + copy.string() + "'");
    EXPECT_EQ(bare.status, 0) << bare.text;
    EXPECT_FALSE(bare.starts("== 프로토타입")) << bare.text;
    EXPECT_TRUE(bare.starts("target: pages")) << bare.text;
}

// One phone serves the whole test and keeps its state between runs, so the order of the steps
// matters: each builds on the layout and the behaviour the earlier ones left. Its commands are
// asserted, since a refused one would make the later expectations meaningless.
TEST(Diagnostics, ProbesVerifiesAndWritesOnThePhone) {
    gridmoor::test::ScratchDir scratch("diagnostics");
    gridmoor::test::SimulatedPhone phone({"--unplugged"});
    ASSERT_TRUE(phone.ready());

    // No phone: the probe sees none, every phone mode says so.
    EXPECT_TRUE(run(scratch, "--probe-usbmuxd").has(R"re(probe ok: 0 device\(s\))re"));
    for (const char* mode : {"--verify", "--classify", "--color-sort"}) {
        const Logged none = run(scratch, mode);
        EXPECT_EQ(none.status, 1) << mode;
        EXPECT_TRUE(none.has("no device")) << mode << "\n" << none.text;
    }
    ASSERT_EQ(phone.command("plug"), "ok plug");
    const Logged probe = run(scratch, "--probe-usbmuxd");
    EXPECT_EQ(probe.status, 0);
    EXPECT_TRUE(probe.has(R"re(probe ok: 1 device\(s\))re")) << probe.text;

    const Logged verify = run(scratch, "--verify");
    EXPECT_EQ(verify.status, 0) << verify.text;
    // The page list counts places, the app total also counts what is inside folders: dock 4 and
    // pages adding up to 95 give 99 places for 140 apps. The last page's four entries are the
    // final 4 of that list.
    for (const std::string& pattern :
         {std::string(R"re(device: Arranzo Demo iPhone iOS 17\.5\.1)re"), "read: " + seconds,
          std::string(R"re(layout: dock 4, pages 8 \[13, 17, 23, 15, 11, 3, 9, 4\], apps 140, \d+ bytes)re"),
          std::string(R"re(last page: \["folder:Games\(2\)", "com\.spotify\.client", "com\.google\.ios\.youtube", "other"\])re"), "icons 139: " + seconds,
          std::string(R"re(icons missing/empty: \["com\.innersloth\.amongus", "com\.nytimes\.crossword", "com\.acme\.ledger\.staging", "com\.king\.bubblewitch3"\])re")}) {
        EXPECT_TRUE(verify.has(pattern)) << pattern << "\n" << verify.text;
    }

    // With no further option the layout is written back as it was read, so the re-read must match
    // it, and a backup must be in the data folder.
    const Logged same = run(scratch, "--verify --write");
    EXPECT_EQ(same.status, 0) << same.text;
    EXPECT_TRUE(same.has("apply same: " + seconds)) << same.text;
    EXPECT_TRUE(same.has("backup: " + (scratch / "data" / "Arranzo" / "backups").string() + R"re(/.+\.plist)re")) << same.text;
    EXPECT_TRUE(same.has("verify same ok: re-read matches expected")) << same.text;

    // The app stands loose on the last page before this run. The backup is then written back, so
    // the next step starts from the original layout.
    const Logged archive = run(scratch, "--verify --write --archive=com.spotify.client");
    EXPECT_EQ(archive.status, 0) << archive.text;
    EXPECT_TRUE(archive.has(R"re(archive target: pages \[(\d+, )*\d+\], last page \["folder:Archive\(1\)"\])re")) << archive.text;
    EXPECT_TRUE(archive.has("verify archived ok: re-read matches expected")) << archive.text;
    EXPECT_TRUE(archive.has("verify restored from backup ok: re-read matches expected")) << archive.text;

    ASSERT_EQ(phone.command("add-after-write 2"), "ok add-after-write 2");
    const Logged added = run(scratch, "--verify --write");
    // Apps the phone adds by itself do not fail a write, as long as nothing is missing, moved or
    // reordered.
    EXPECT_EQ(added.status, 0) << added.text;
    // The phone now ends with a page of the two apps it brought back: room for the swap test.
    EXPECT_TRUE(added.has(R"re(verify same ok with iOS additions: added \[".+", ".+"\] missing \[\] moved \[\] reordered \[\])re")) << added.text;

    ASSERT_EQ(phone.command("plain-write"), "ok plain-write");
    // The swap test runs, the archive test is not used.
    const Logged swap = run(scratch, "--verify --write --swap-last --archive=com.spotify.client");
    EXPECT_EQ(swap.status, 0) << swap.text;
    // Both lines are needed: the first proves the swap arrived, the second that the phone has its
    // earlier order again for the steps that follow.
    EXPECT_TRUE(swap.has("verify swapped ok: re-read matches expected") && swap.has("verify restored ok: re-read matches expected"))
        << swap.text;
    EXPECT_FALSE(swap.starts("archive target")) << swap.text;

    // A phone that shows each write 0.8 s after it arrived: the swap and the way back verify.
    ASSERT_EQ(phone.command("apply-delay 800"), "ok apply-delay 800");
    // A single re-read straight after the write would still show the old layout, so passing here
    // means the check allows for the delay.
    const Logged late = run(scratch, "--verify --write --swap-last");
    EXPECT_EQ(late.status, 0) << late.text;
    EXPECT_TRUE(late.has("verify swapped ok: re-read matches expected") && late.has("verify restored ok: re-read matches expected"))
        << late.text;
    ASSERT_EQ(phone.command("apply-delay 0"), "ok apply-delay 0");

    ASSERT_EQ(phone.command("plain-write"), "ok plain-write");
    ASSERT_EQ(phone.command("swap-after-write"), "ok swap-after-write");
    const Logged differs = run(scratch, "--verify --write --swap-last");
    // Exit code 2 means the write was made but the re-read differs; 1, as with no device or a
    // locked phone, means the run could not do its work.
    EXPECT_EQ(differs.status, 2) << differs.text;
    // Only the reordered list must hold something; the other three may be empty or not.
    EXPECT_TRUE(differs.has(R"re(verify swapped DIFF: added \[.*\] missing \[.*\] moved \[.*\] reordered \[.+\])re")) << differs.text;

    // A widget lost on the way is no verified write.
    ASSERT_EQ(phone.command("plain-write"), "ok plain-write");
    ASSERT_EQ(phone.command("drop-widget-after-write"), "ok drop-widget-after-write");
    const Logged lost = run(scratch, "--verify --write");
    EXPECT_EQ(lost.status, 2) << lost.text;
    EXPECT_TRUE(lost.starts("verify same DIFF: ")) << lost.text;

    ASSERT_EQ(phone.command("plain-write"), "ok plain-write");
    ASSERT_EQ(phone.command("lock"), "ok lock");
    // Reading alone already fails on a locked phone, so no write is asked for.
    const Logged locked = run(scratch, "--verify");
    EXPECT_EQ(locked.status, 1);
    EXPECT_TRUE(locked.has(R"re(verify failed: deviceLocked\(.*\))re")) << locked.text;
}
