// arranzoctl device … against the simulated phone, through USBMUXD_SOCKET_ADDRESS.

#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "DeviceKit/DeviceError.hpp"
#include "LayoutModel/LayoutFile.hpp"
#include "arranzoctl/RunArranzoctl.hpp"
#include "support/SimulatedPhone.hpp"

using arranzoctl::test::run;
using arranzoctl::test::slurp;
using gridmoor::test::SimulatedPhone;

// Runs arranzoctl's device commands against a simulated phone and compares their output with what
// the phone reports and, where it is installed, with an independent client. A test creates the
// phone and checks that it is ready before the first run. From then on run acts as the user, while
// phone.command changes the phone's state or reads its counters, so a write is confirmed from both
// sides. Files that the commands save go to the phone's state directory.
TEST(DeviceCommands, ListInfoReadIconAndWriteOnTheSimulatedPhone) {
    SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    const auto list = run({"device", "list", "--json"});
    ASSERT_EQ(list.status, 0) << list.err;
    const auto devices = nlohmann::json::parse(list.out)["devices"];
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_TRUE(devices[0]["isUSB"].get<bool>());

    const auto info = run({"device", "info", "--json"});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(nlohmann::json::parse(info.out)["name"], "Arranzo Demo iPhone");

    const auto saved = phone.stateDirectory() / "layout.json";
    const auto read = run({"device", "read", saved.string()});
    ASSERT_EQ(read.status, 0) << read.err;
    const std::string json = slurp(saved);
    // decodeLayout takes bytes, so the text is viewed as such without a copy; json has to outlive
    // the call.
    const auto layout = gridmoor::decodeLayout(std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
    EXPECT_EQ(layout.lists.size(), 9u);  // the dock and 8 pages

    const auto icon = phone.stateDirectory() / "safari.png";
    EXPECT_EQ(run({"device", "icon", "com.apple.mobilesafari", icon.string()}).status, 0);
    // A PNG file begins with one non-ASCII byte followed by the letters PNG, hence the start at 1.
    EXPECT_EQ(slurp(icon).substr(1, 3), "PNG");
    const auto missing = run({"device", "icon", "com.nytimes.crossword", icon.string() + ".2"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no icon"), std::string::npos) << missing.err;

    // Writing needs --force; with it the phone takes the file.
    const auto refused = run({"device", "write", saved.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--force"), std::string::npos);
    // The counter shows that the refusal came before anything was written to the phone.
    EXPECT_NE(phone.command("stats").find("writes=0"), std::string::npos);
    // Writes back the very file read above, so the phone receives a layout it is known to have
    // produced.
    const auto written = run({"device", "write", "--force", saved.string()});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_TRUE(phone.statsReach("writes=1")) << phone.command("stats");
}

TEST(DeviceCommands, NameThePhoneWhenSeveralAreThereAndReportDeviceErrors) {
    SimulatedPhone phone({"--phone", std::string(ARRANZO_SOURCE_DIR) + "/fixtures", "--phone",
                          std::string(ARRANZO_TEST_DATA) + "/fixture-mini"});
    ASSERT_TRUE(phone.ready());
    // With two phones and no --udid the command must not choose one itself; the error has to name
    // the option that does.
    const auto ambiguous = run({"device", "info"});
    EXPECT_EQ(ambiguous.status, 1);
    EXPECT_NE(ambiguous.err.find("--udid"), std::string::npos) << ambiguous.err;
    // Index 1 is the second phone, which the name ending in 2 confirms below.
    const auto udid = nlohmann::json::parse(run({"device", "list", "--json"}).out)["devices"][1]["udid"].get<std::string>();
    const auto second = run({"device", "info", "--udid", udid});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("Arranzo Demo iPhone 2"), std::string::npos);

    // The phone is selected first so that the lock falls on the one whose udid is asked for next.
    phone.command("phone 2");
    phone.command("lock");
    const auto locked = run({"device", "info", "--udid", udid});
    EXPECT_EQ(locked.status, 1);
    // rfind from position 0 can match only at the very start, so this tests the prefix of the
    // message.
    EXPECT_EQ(locked.err.rfind("arranzoctl: deviceLocked(", 0), 0u) << locked.err;
}

namespace {

// What the standard client prints for `ideviceinstaller -l`: a header, then
// `id, "version", "name"` per app; each line as {id, version, name}.
std::set<std::vector<std::string>> installerList(const std::string& options) {
    // The options are appended as they are, so a caller has to begin them with a space.
    const std::string command = "/usr/bin/ideviceinstaller -l" + options + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::set<std::vector<std::string>> apps;
    char buffer[1024];
    bool header = true;
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        // exchange returns true for the first line alone, which drops the header, and false from
        // then on.
        if (std::exchange(header, false)) continue;
        const auto comma = line.find(", \"");
        // For the line a.b, "1.2", "Cal" comma is 3 and middle is 9: the version is 3 characters
        // from 6, and the name is 17 - 9 - 5 = 3 characters from 13.
        const auto middle = line.find("\", \"", comma + 3);
        // A line of another shape is skipped before substr uses the positions. An empty line stops
        // at the first condition, so back is not called on it.
        if (comma == std::string::npos || middle == std::string::npos || line.back() != '"') continue;
        apps.insert({line.substr(0, comma), line.substr(comma + 3, middle - comma - 3), line.substr(middle + 4, line.size() - middle - 5)});
    }
    // A client that failed midway would leave a short list, so its exit status is checked before
    // the list is compared.
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return apps;
}

}  // namespace

// Debian's ideviceinstaller, an independent client of the installation proxy, lists what
// arranzoctl lists: the user's apps alike, and the system apps but for those no Home Screen shows.
TEST(DeviceCommands, AppsAgreeWithTheStandardInstaller) {
    if (::access("/usr/bin/ideviceinstaller", X_OK) != 0) GTEST_SKIP() << "ideviceinstaller is not installed";
    SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    const auto listed = run({"device", "apps", "--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    // Filled in the same order as installerList, id, version, name, so that the sets compare
    // directly.
    std::set<std::vector<std::string>> user, system;
    const auto json = nlohmann::json::parse(listed.out);
    for (const auto& app : json["apps"]) {
        (app["system"].get<bool>() ? system : user)
            .insert({app["bundleId"].get<std::string>(), app["version"].get<std::string>(), app["name"].get<std::string>()});
    }
    EXPECT_EQ(user, installerList(""));
    std::set<std::vector<std::string>> theirs = installerList(" -o list_system");
    // Filled in the set's order, by id, where capitals sort before small letters; the expected
    // list below follows that order.
    std::vector<std::string> onlyTheirs;
    for (const auto& app : theirs) {
        if (!system.contains(app)) onlyTheirs.push_back(app[0]);
    }
    EXPECT_EQ(onlyTheirs, (std::vector<std::string>{"com.apple.PassbookUIService", "com.apple.webapp"}));  // tagged hidden
    // With exactly two of theirs absent from ours, this size leaves no room for a system app that
    // only arranzoctl lists.
    EXPECT_EQ(theirs.size(), system.size() + 2);

    // The App Library alone: the demo phone's six apps on no page.
    const auto library = run({"device", "apps", "--library-only"});
    ASSERT_EQ(library.status, 0) << library.err;
    // The whole text is compared, so the order of the apps and the spacing count too.
    EXPECT_EQ(library.out,
              "Yelp  com.yelp.yelpiphone  28.1.9  (App Library)\n"
              "Calm  com.calm.calmapp  29.9.0  (App Library)\n"
              "Tripadvisor  com.tripadvisor.LocalPicks  8.12.0  (App Library)\n"
              "Sleepcasts  com.headspace.sleepcasts  24.19.8  (App Library)\n"
              "Magnifier  com.apple.Magnifier  1  (App Library)\n"
              "Compass  com.apple.compass  1  (App Library)\n");
}

TEST(DeviceCommands, SayTheDaemonCannotBeReachedWithoutIt) {
    ::setenv("USBMUXD_SOCKET_ADDRESS", "UNIX:/nonexistent/arranzo-mux.sock", 1);
    // No simulated phone is started here, and the socket path leads nowhere; both commands must
    // give the same advice and nothing else.
    for (const char* command : {"list", "info"}) {
        const auto outcome = run({"device", command});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, "arranzoctl: " + gridmoor::daemonUnreachableAdvice() + "\n");
    }
    ::unsetenv("USBMUXD_SOCKET_ADDRESS");
}
