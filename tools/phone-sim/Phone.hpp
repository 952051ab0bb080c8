#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Channel.hpp"
#include "Pairing.hpp"
#include "Plist.hpp"

namespace phonesim {

/// How the phone treats the computer's pairing.
enum class Trust {
    trusted,
    noPairRecord,  // never trusted: the daemon has no record for it
    hostRejected,  // a record exists, but the phone answers "InvalidHostID"
};

/// What a real phone does wrong, on one kind of connection.
enum class Fault {
    none,
    stall,     // accepts a request and never answers
    drop,      // closes in the middle of an answer
    garbage,   // answers with a frame that is not a property list
    oversize,  // answers with a length prefix of 2 GiB
};

/// The services a phone starts for lockdown's StartService.
enum class Service { homeScreen, installationProxy, notificationProxy };

/// What the installation proxy does wrong on a Browse.
enum class BrowseFault {
    none,
    stall,  // sends its first batch, then nothing more
    error,  // answers with an error status
    flood,  // sends batch after batch of made-up apps, never complete
};

/// What lockdown's "DeviceClass" names: an iPad has another model and another Home Screen.
enum class DeviceClass { iPhone, iPad };

/// The Home Screen the phone reports for "getHomeScreenIconMetrics" and lays written pages out
/// on: counts of icons, sizes in points, portrait.
struct Metrics {
    int columns = 4, rows = 6, dockMaxCount = 4;
    int folderColumns = 3, folderRows = 3, folderMaxPages = 15, maxPages = 15;
    double screenWidth = 393, screenHeight = 852, iconWidth = 60, iconHeight = 60;
};

/// A current iPhone's or iPad's Home Screen.
Metrics defaultMetrics(DeviceClass kind);
/// The answer to "getHomeScreenIconMetrics": counts as integers and sizes as reals, as a phone
/// sends them.
Plist metricsAnswer(const Metrics& metrics);

/// Which of the two ways of asking for the Home Screen's wallpaper a phone answers: iOS 18 the
/// preview request, older systems the older request; a phone hangs up on the one it lacks.
enum class WallpaperRequests { preview, legacy, both, none };

/// What lockdown names a phone's model by.
struct Model {
    std::string productType, productVersion, buildVersion;
};

/// An installed app, as "installed-apps.json" lists it.
struct InstalledEntry {
    std::string bundleId, name, version;
    bool system = false;
    bool hidden = false;  // never on a Home Screen: tagged so in a Browse
};

/// One simulated phone, served from a fixture directory. Everything below `identity` is
/// guarded by the simulator's lock.
struct Phone {
    // identity
    std::string udid;
    std::uint32_t deviceId = 0;
    std::string name, productVersion, productType, buildVersion;
    DeviceClass deviceClass = DeviceClass::iPhone;
    // The other class's model, swapped in when the class changes, so that an iPad turned back
    // into an iPhone is the model it was.
    Model otherModel{"iPad13,18", "17.5", "21F79"};
    std::filesystem::path fixture;
    PairRecord pairRecord;
    std::shared_ptr<TlsContext> tls;

    // state
    bool plugged = true;
    Metrics metrics;
    bool answersMetrics = true;  // false: an older phone, which hangs up on the question
    Trust trust = Trust::trusted;
    std::string lockError;  // "" when unlocked; else "PasswordProtected" or "DeviceLocked"
    Fault lockdownFault = Fault::none, serviceFault = Fault::none;
    int slowMilliseconds = 0;
    // One fault on an icon answer: after `iconFaultAfter` more icons are answered well, the next
    // answer gets `iconFault`, once; -1 when none is armed.
    Fault iconFault = Fault::none;
    int iconFaultAfter = -1;
    int addAfterWrite = 0;  // apps the phone brings back after a write, on a new last page, in two passes
    int applyDelayMilliseconds = 0;  // how long a write takes to show in reads
    int idleCloseSeconds = 0;        // a service connection idle this long is closed; 0: never
    // The chance that the cable gives out on a lockdown or home-screen request: the connection
    // closes with no answer. `cuts` counts the requests it took.
    double dropRate = 0;
    int cuts = 0;
    // A write that reads do not show yet, until `incomingAt`.
    Plist incoming;
    std::chrono::steady_clock::time_point incomingAt;
    // The apps of the second App Library pass after a write, due at `secondPassAt`.
    int secondPassApps = 0;
    std::chrono::steady_clock::time_point secondPassAt;
    bool swapAfterWrite = false;
    bool dropWidgetAfterWrite = false;  // the first widget on the pages is lost after a write
    bool dropAfterWrite = false;  // the service drops its answers once a write came in
    int returnedApps = 0;   // how many apps it brought back so far, for fresh bundle ids
    int addedWidgets = 0;   // how many widgets the user added, for fresh identifiers
    Plist layout;
    // What the phone was asked, for tests that count round trips.
    int sessions = 0, services = 0, reads = 0, writes = 0, icons = 0, metricsAsked = 0;
    // Items the phone moved off the page, dock or folder page they were written on, as it laid
    // the write out on its grid.
    int overflowed = 0;
    std::string lastFormatVersion = "none";  // of the last layout read; "none" when it had none
    std::set<int> connections;                  // sockets piped to this phone
    std::map<std::uint16_t, Service> servicePorts;  // started services waiting for their connection
    // Installed apps: those of the fixture's list, the layout's too, less those deleted since.
    std::vector<InstalledEntry> installed;
    std::set<std::string> uninstalled;
    BrowseFault browseFault = BrowseFault::none;
    int browseBatch = 10;  // apps per "BrowsingApplications" answer
    int browses = 0;
    // Each icon's answer as sent, made on first request: a phone has its icons at hand, and a
    // simulator that read and encoded them for every request would stand in for a slower phone.
    std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> iconAnswers;
    WallpaperRequests wallpaperRequests = WallpaperRequests::preview;
    std::filesystem::path wallpaperFile;  // served instead of the fixture's "wallpaper.png"; empty: that one
    int wallpapers = 0;                   // wallpaper requests of either kind, answered or not
    // The wallpaper's answer as sent, made on first request like the icons'; dropped when the
    // wallpaper settings change.
    std::shared_ptr<const std::vector<std::uint8_t>> wallpaperAnswer;
};

/// The Home Screen of a fixture directory, as the phone sends it: `current_raw.json` turned
/// into a property list, its ISO dates into dates with a fraction of a second.
Plist fixtureLayout(const std::filesystem::path& fixture);

/// The time between the two passes in which a phone brings back App Library apps after a write.
inline constexpr std::chrono::milliseconds appLibraryPassGap{150};

/// Makes the phone an iPhone or an iPad: its model, its default name and its class's Home Screen.
void setDeviceClass(Phone& phone, DeviceClass kind);

/// Lays a written layout out as the phone's Home Screen does, on the phone's grid: a dock
/// holding more than it shows spills onto the end of the last page; a page that its grid cannot
/// show whole keeps what it shows and spills the rest, in order, onto a new page right after
/// it; a folder page likewise onto a new folder page. Returns how many items it moved.
int layOutOnGrid(Phone& phone);

/// A write arrives: the layout is shown at once, or after the phone's apply delay.
void receiveWrite(Phone& phone, Plist layout, std::chrono::steady_clock::time_point now);
/// Shows what has come due by `now`: a delayed write, a second App Library pass. True when
/// the layout changed.
bool catchUp(Phone& phone, std::chrono::steady_clock::time_point now);
/// What the phone does to a layout it was given as it shows it: lays it out on its grid, then
/// changes it according to its after-write settings; the second pass of returned apps is left for `catchUp`.
void changeAfterWrite(Phone& phone, std::chrono::steady_clock::time_point now);

/// The apps of the fixture's "installed-apps.json"; none without one.
std::vector<InstalledEntry> fixtureInstalledApps(const std::filesystem::path& fixture);
/// Every app installed now: the listed ones, then the layout's others, less the deleted ones.
std::vector<InstalledEntry> installedApps(const Phone& phone);

/// The user installs an app: it goes on the last page, or a new one when that is full. False
/// when the phone already has it.
bool installApp(Phone& phone, const std::string& bundleId);

/// The user deletes an app: every icon of `bundleId` leaves the layout, folders it empties
/// too. False when the layout has no such app.
bool deleteApp(Phone& phone, const std::string& bundleId);
/// The user adds a widget of `size` ("small", "medium" or "large") on a new last page.
void addWidget(Phone& phone, const std::string& size);

/// The stored copy of the phone's written layout, kept across restarts with --persist.
std::filesystem::path persistedLayoutPath(const std::filesystem::path& stateDirectory, const std::string& udid);
Plist loadPersistedLayout(const std::filesystem::path& file);
void persistLayout(const std::filesystem::path& file, plist_t layout);

}  // namespace phonesim
