// The real application in a virtual display, on the simulated phone, driven by key presses and
// the mouse: organize, apply with a backup, then the phone and the data folder are checked from
// outside; and a drag taken back with Ctrl+Z, an app found with Ctrl+F. Screenshots of each
// step stay in the build folder's test-artifacts/end-to-end/ and test-artifacts/editing/.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <QApplication>
#include <QImage>
#include <QTimer>

#include <chrono>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <thread>

#include "../AppCatalog/LocalHttpServer.hpp"
#include "AppCatalog/ITunesLookup.hpp"
#include "Classifier/RuleClassifier.hpp"
#include "DeviceKit/IdeviceTransport.hpp"
#include "Planner/Composer.hpp"
#include "Planner/LayoutEditor.hpp"
#include "Planner/PurposePlan.hpp"
#include "Planner/UserFolders.hpp"
#include "Application.hpp"
#include "Files/Files.hpp"
#include "support/ScopedEnv.hpp"
#include "Views/Window/MainWindow.hpp"
#include "Views/Preview/PhonePreviewView.hpp"
#include "support/PhoneSimProcess.hpp"
#include "support/ScratchDir.hpp"
#include "support/CutConnection.hpp"
#include "support/SimulatedPhone.hpp"

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

gridmoor::IconState readPhone() {
    gridmoor::IdeviceTransport transport;
    const auto devices = transport.listDevices();
    if (devices.empty()) throw std::runtime_error("no phone");
    return gridmoor::IconState::parse(transport.open(devices.front().udid)->readIconState("2"));
}

// Where the first page's icons are drawn in the application's window (at its own size, with its
// own style and fonts), measured on the demo phone offscreen: the middle of its first app, the
// left edge of its fifth (a drop there is a move, not a folder), and the page's grid.
struct Spots {
    QPoint from, to;
    QRect grid;
};

Spots measureWindow() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The window remembers its place in the config folder: a scratch one, not the user's.
    gridmoor::test::ScratchDir config("measure-config");
    const gridmoor::test::ScopedEnv configHome({{"XDG_CONFIG_HOME", config.path().string()}});
    std::string program = "arranzo", fixture = "--preview-fixture";
    char* argv[] = {program.data(), fixture.data(), nullptr};
    int argc = 2;
    Spots spots;
    arranzo::runApplication(argc, argv, [&spots](arranzo::MainWindow& window) {
        // The size the window opens at on the test's virtual screen, which has room for it.
        window.resize(arranzo::MainWindow::preferredSize);
        auto* poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, &window, [&spots, &window] {
            const arranzo::PhonePreviewView* preview = window.root()->connectView()->preview();
            if (!preview || !preview->pageGrid()) return;
            std::vector<arranzo::IconSlotView*> apps;
            for (arranzo::IconSlotView* cell : preview->pageGrid()->cells()) {
                if (cell->item().app()) apps.push_back(cell);
            }
            if (apps.size() < 5) return;
            const auto at = [&window](arranzo::IconSlotView* cell, QPointF points) {
                return cell->mapTo(&window, (points * cell->scale()).toPoint());
            };
            spots.from = at(apps[0], apps[0]->iconRect().center());
            const QRectF target = apps[4]->iconRect();
            spots.to = at(apps[4], QPointF(target.left() + 4, target.center().y()));
            spots.grid = QRect(preview->pageGrid()->mapTo(&window, QPoint()), preview->pageGrid()->size());
            QApplication::quit();
        });
        poll->start(50);
    });
    ::unsetenv("QT_QPA_PLATFORM");
    return spots;
}

// The share of the pixels of `area` that differ clearly between two screenshots.
double changed(const QImage& a, const QImage& b, const QRect& area) {
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            differing += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 48;
        }
    }
    return static_cast<double>(differing) / (area.width() * area.height());
}

// Runs tests/Views/SCRIPT on the application in a virtual display `screen` ("1366x768") with the
// scratch folder's home, config, data, cache and tmp folders (made here) as the user's, and
// `environment` ("NAME='value' …") besides; its exit status. Its screenshots and the program's
// output go to `artifacts`, emptied first. With `screenReader`, on a session bus of its own with
// the accessibility bus, each screenshot keeps the screen's texts as a screen reader reads them.
int runScript(const std::string& script, const fs::path& scratch, const fs::path& artifacts, const std::string& screen,
              const std::string& environment = "", bool screenReader = false) {
    for (const char* folder : {"home", "config", "data", "cache", "tmp"}) fs::create_directories(scratch / folder);
    fs::remove_all(artifacts);
    const std::string command = std::string(screenReader ? "dbus-run-session -- env ARRANZO_SCREEN_TEXTS=1 " : "env ") + environment + " HOME='" + (scratch / "home").string() + "' XDG_CONFIG_HOME='" +
                                (scratch / "config").string() + "' XDG_DATA_HOME='" + (scratch / "data").string() + "' XDG_CACHE_HOME='" +
                                (scratch / "cache").string() + "' TMPDIR='" + (scratch / "tmp").string() + "' XDG_RUNTIME_DIR='" +
                                (scratch / "tmp").string() + "' QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 " + screen + "x24' '" +
                                ARRANZO_SOURCE_DIR + "/tests/Views/" + script + "' '" + ARRANZO_BINARY + "' '" + artifacts.string() + "'";
    return std::system(command.c_str());
}

}  // namespace

TEST(EndToEnd, UndoesADragWithCtrlZAndFindsAnAppWithCtrlF) {
    gridmoor::test::SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    gridmoor::test::ScratchDir scratch("editing");
    for (const char* folder : {"home", "data", "cache", "tmp"}) fs::create_directories(scratch / folder);
    const fs::path artifacts = fs::path(ARRANZO_BINARY_DIR) / "test-artifacts" / "editing";
    fs::remove_all(artifacts);
    const Spots spots = measureWindow();
    ASSERT_FALSE(spots.grid.isEmpty());

    const auto number = [](int n) { return std::to_string(n); };
    const std::string command = "env HOME='" + (scratch / "home").string() + "' XDG_CONFIG_HOME='" + (scratch / "home" / ".config").string() + "' XDG_DATA_HOME='" + (scratch / "data").string() +
                                "' XDG_CACHE_HOME='" + (scratch / "cache").string() + "' TMPDIR='" + (scratch / "tmp").string() +
                                "' XDG_RUNTIME_DIR='" + (scratch / "tmp").string() +
                                "' QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 700x1200x24' '" + ARRANZO_SOURCE_DIR +
                                "/tests/Views/editing.sh' '" + ARRANZO_BINARY + "' '" + artifacts.string() + "' " + number(spots.from.x()) +
                                " " + number(spots.from.y()) + " " + number(spots.to.x()) + " " + number(spots.to.y()) + " Freeform";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << readText(artifacts / "arranzo.log");

    std::vector<QImage> shots;
    for (const char* shot : {"1-read.png", "2-dragged.png", "3-undone.png", "4-found.png", "5-next.png"}) {
        shots.emplace_back(QString::fromStdString((artifacts / shot).string()));
        ASSERT_FALSE(shots.back().isNull()) << shot;
    }
    // The drag changed the first page; Ctrl+Z put it back as it was.
    EXPECT_GT(changed(shots[0], shots[1], spots.grid), 0.02);
    EXPECT_LT(changed(shots[0], shots[2], spots.grid), 0.002);
    // Ctrl+F and the name: the folder holding the app opens over the page.
    EXPECT_GT(changed(shots[2], shots[3], spots.grid), 0.05);
    // Nothing is written to the phone by any of it.
    EXPECT_NE(phone.command("stats").find("writes=0"), std::string::npos);
}

// Reads the phone the simulator stands in for, organises it by purpose and applies from the
// keyboard in a virtual display; the phone then holds what organising by purpose makes of it on
// `geometry`, its Home Screen, and one backup was taken. Screenshots go to `artifactsName`.
void organizesAndApplies(const std::vector<std::string>& phoneFlags, const gridmoor::HomeScreenGeometry& geometry,
                         const std::string& artifactsName) {
    gridmoor::test::SimulatedPhone phone(phoneFlags);
    ASSERT_TRUE(phone.ready());
    const std::string lookup = readText(fs::path(ARRANZO_SOURCE_DIR) / "fixtures" / "itunes-lookup.json");
    gridmoor::test::LocalHttpServer store(200, lookup);
    gridmoor::test::ScratchDir scratch(artifactsName);
    for (const char* folder : {"home", "data", "cache", "tmp"}) fs::create_directories(scratch / folder);
    const fs::path artifacts = fs::path(ARRANZO_BINARY_DIR) / "test-artifacts" / artifactsName;
    fs::remove_all(artifacts);

    // What organising by purpose must make of the phone, with the same answers from the store.
    const gridmoor::IconState before = readPhone();
    const auto genres = gridmoor::parseLookupResponse(gridmoor::Bytes(lookup.begin(), lookup.end()));
    const auto groups = gridmoor::GroupDefinition::defaults();
    const auto apps = gridmoor::withGenres(gridmoor::movableApps(before), genres);
    const auto classification = gridmoor::RuleClassifier(gridmoor::RuleTables::bundled()).classify(apps, groups);
    // Keep My Folders is on as the program comes: the user's folders stay whole.
    const gridmoor::IconState expected = gridmoor::Composer{geometry, gridmoor::archiveName(groups)}.compose(
        gridmoor::layoutUnits(classification, groups, gridmoor::userFolders(before, groups)), before);

    const std::string command = "env HOME='" + (scratch / "home").string() + "' XDG_CONFIG_HOME='" + (scratch / "home" / ".config").string() + "' XDG_DATA_HOME='" + (scratch / "data").string() +
                                "' XDG_CACHE_HOME='" + (scratch / "cache").string() + "' TMPDIR='" + (scratch / "tmp").string() +
                                "' XDG_RUNTIME_DIR='" + (scratch / "tmp").string() + "' ARRANZO_LOOKUP_URL='http://127.0.0.1:" +
                                std::to_string(store.port()) + "/lookup' QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 700x1200x24' '" +
                                ARRANZO_SOURCE_DIR + "/tests/Views/end-to-end.sh' '" + ARRANZO_BINARY + "' '" + artifacts.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << readText(artifacts / "arranzo.log");

    // Read back as the phone laid it out: a page composed for another grid would have spilt.
    const gridmoor::IconState after = readPhone();
    EXPECT_EQ(after.allBundleIds(), expected.allBundleIds()) << readText(artifacts / "arranzo.log");
    EXPECT_EQ(after.pages().size(), expected.pages().size());
    EXPECT_NE(after.allBundleIds(), before.allBundleIds());
    const fs::path backups = scratch / "data" / "Arranzo" / "backups";
    ASSERT_TRUE(fs::is_directory(backups));
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(backups)) files += entry.path().extension() == ".plist";
    EXPECT_EQ(files, 1u);
    for (const char* shot : {"1-read.png", "2-organized.png", "3-confirm.png", "4-result.png"}) {
        EXPECT_TRUE(fs::is_regular_file(artifacts / shot)) << shot;
    }
}

TEST(EndToEnd, OrganizesAndAppliesFromTheKeyboard) { organizesAndApplies({}, gridmoor::HomeScreenGeometry::iPhone, "end-to-end"); }

// An iPad, as the simulated device reports it: 30 apps a page, its Dock and its 4 x 4 folders.
TEST(EndToEnd, OrganizesAndAppliesOnAnIPad) {
    organizesAndApplies({"--device", "ipad"}, gridmoor::HomeScreenGeometry::iPad, "ipad");
}

// An iPad organised and applied in the window, then its backup restored from the backup list:
// the iPad holds again what it held at first, and each write took its own backup.
TEST(EndToEnd, RestoresAnIPadsBackupInTheWindow) {
    gridmoor::test::SimulatedPhone phone({"--device", "ipad"});
    ASSERT_TRUE(phone.ready());
    const std::string lookup = readText(fs::path(ARRANZO_SOURCE_DIR) / "fixtures" / "itunes-lookup.json");
    gridmoor::test::LocalHttpServer store(200, lookup);
    gridmoor::test::ScratchDir scratch("ipad-restore");
    for (const char* folder : {"home", "data", "cache", "tmp"}) fs::create_directories(scratch / folder);
    const fs::path artifacts = fs::path(ARRANZO_BINARY_DIR) / "test-artifacts" / "ipad-restore";
    fs::remove_all(artifacts);
    const gridmoor::IconState before = readPhone();

    const std::string command = "env HOME='" + (scratch / "home").string() + "' XDG_CONFIG_HOME='" + (scratch / "home" / ".config").string() + "' XDG_DATA_HOME='" + (scratch / "data").string() +
                                "' XDG_CACHE_HOME='" + (scratch / "cache").string() + "' TMPDIR='" + (scratch / "tmp").string() +
                                "' XDG_RUNTIME_DIR='" + (scratch / "tmp").string() + "' ARRANZO_LOOKUP_URL='http://127.0.0.1:" +
                                std::to_string(store.port()) + "/lookup' QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1366x768x24' '" +
                                ARRANZO_SOURCE_DIR + "/tests/Views/apply-and-restore.sh' '" + ARRANZO_BINARY + "' '" + artifacts.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << readText(artifacts / "arranzo.log");

    EXPECT_TRUE(phone.statsReach("writes=2")) << readText(artifacts / "arranzo.log");
    EXPECT_EQ(readPhone(), before);
    std::size_t files = 0, records = 0;
    for (const auto& entry : fs::directory_iterator(scratch / "data" / "Arranzo" / "backups")) {
        files += entry.path().extension() == ".plist";
        records += entry.path().string().ends_with(".homescreen.json");
    }
    EXPECT_EQ(files, 2u);
    EXPECT_EQ(records, 2u);  // each taken on the iPad's own grid, and saying so
}

// With the keyboard alone on a laptop's screen: organised by purpose, one app carried from the
// second page (Work) to the fourth (Money), applied, and the program quit; the phone holds the
// organised layout with that one move. Started again and organised again, the app stays with the
// Money apps: the move was remembered.
TEST(EndToEnd, OrganizesMovesAnAppAppliesAndQuitsWithTheKeyboardAlone) {
    gridmoor::test::SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    const std::string lookup = readText(fs::path(ARRANZO_SOURCE_DIR) / "fixtures" / "itunes-lookup.json");
    gridmoor::test::LocalHttpServer store(200, lookup);
    gridmoor::test::ScratchDir scratch("keyboard-only");
    for (const char* folder : {"home", "config", "data", "cache", "tmp"}) fs::create_directories(scratch / folder);
    const fs::path artifacts = fs::path(ARRANZO_BINARY_DIR) / "test-artifacts" / "keyboard-only";
    fs::remove_all(artifacts);

    const gridmoor::IconState before = readPhone();
    const auto genres = gridmoor::parseLookupResponse(gridmoor::Bytes(lookup.begin(), lookup.end()));
    const auto groups = gridmoor::GroupDefinition::defaults();
    const auto classification =
        gridmoor::RuleClassifier(gridmoor::RuleTables::bundled()).classify(gridmoor::withGenres(gridmoor::movableApps(before), genres), groups);
    const gridmoor::IconState organized = gridmoor::Composer{gridmoor::HomeScreenGeometry::iPhone, gridmoor::archiveName(groups)}.compose(
        gridmoor::layoutUnits(classification, groups, gridmoor::userFolders(before, groups)), before);
    ASSERT_GE(organized.lists.size(), 5u);
    const auto carried = organized.lists[2].front().bundleId();
    ASSERT_TRUE(carried.has_value()) << "the second page must begin with an app";
    gridmoor::IconState expected;
    ASSERT_NO_THROW(expected = gridmoor::LayoutEditor::move(*carried, gridmoor::DropTarget{gridmoor::DropTarget::Page{4, 0}}, organized, gridmoor::HomeScreenGeometry::iPhone));

    const auto drive = [&](const char* script, const fs::path& shots) {
        const std::string command = "env HOME='" + (scratch / "home").string() + "' XDG_CONFIG_HOME='" + (scratch / "config").string() +
                                    "' XDG_DATA_HOME='" + (scratch / "data").string() + "' XDG_CACHE_HOME='" + (scratch / "cache").string() +
                                    "' TMPDIR='" + (scratch / "tmp").string() + "' XDG_RUNTIME_DIR='" + (scratch / "tmp").string() +
                                    "' ARRANZO_LOOKUP_URL='http://127.0.0.1:" + std::to_string(store.port()) +
                                    "/lookup' QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 1366x768x24' '" + ARRANZO_SOURCE_DIR +
                                    "/tests/Views/" + script + "' '" + ARRANZO_BINARY + "' '" + shots.string() + "'";
        return std::system(command.c_str());
    };
    const int status = drive("keyboard-only.sh", artifacts);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << readText(artifacts / "arranzo.log");

    const gridmoor::IconState after = readPhone();
    EXPECT_EQ(after.lists[4].front().bundleId(), carried) << readText(artifacts / "arranzo.log");
    EXPECT_EQ(after.allBundleIds(), expected.allBundleIds());
    // Quitting remembered the window's place, inside the laptop's screen.
    const std::string settings = readText(scratch / "config" / "Arranzo" / "Arranzo.conf");
    EXPECT_NE(settings.find("size=@Size("), std::string::npos) << settings;
    // So did the answer to the App Store question.
    EXPECT_NE(settings.find("useAppStoreCategories=true"), std::string::npos) << settings;

    // The move to the Money apps was remembered, and the next organise keeps the app with them.
    ASSERT_EQ(classification.group(*carried), gridmoor::GroupID::work);
    const gridmoor::RememberedChoices choices = gridmoor::ChoicesFile(scratch / "data" / "Arranzo" / "choices.json").load().choices;
    EXPECT_EQ(choices, (gridmoor::RememberedChoices{{*carried, {gridmoor::GroupID::money, ""}}}));
    const fs::path again = fs::path(ARRANZO_BINARY_DIR) / "test-artifacts" / "organize-again";
    fs::remove_all(again);
    const int second = drive("organize-again.sh", again);
    ASSERT_TRUE(WIFEXITED(second));
    ASSERT_EQ(WEXITSTATUS(second), 0) << readText(again / "arranzo.log");
    const gridmoor::IconState reorganized = readPhone();
    int pagesWithIt = 0;
    for (const gridmoor::IconList& page : reorganized.pages()) {
        std::map<std::string, int> groups;
        bool here = false;
        for (const gridmoor::IconItem& item : page) {
            const auto id = item.app() ? std::optional(item.app()->bundleId) : std::nullopt;
            if (!id) continue;
            if (*id == *carried) here = true;
            else if (const auto group = classification.group(*id)) ++groups[group->rawValue()];
        }
        if (!here) continue;
        ++pagesWithIt;
        EXPECT_GT(groups["money"] * 2, std::accumulate(groups.begin(), groups.end(), 0, [](int n, const auto& g) { return n + g.second; }))
            << readText(again / "arranzo.log");
    }
    EXPECT_EQ(pagesWithIt, 1);  // loose on a page, not in a folder
}

// All Pages with the mouse: three apps of page 2 selected with Ctrl+click
// and dragged onto page 6, two pages swapped and that taken back, applied: the phone holds the
// three apps at the end of page 6, as the window showed.
TEST(EndToEnd, MovesASelectionAcrossPagesInAllPagesAndApplies) {
    gridmoor::test::SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    gridmoor::test::ScratchDir scratch("all-pages");
    const fs::path artifacts = fs::path(ARRANZO_BINARY_DIR) / "test-artifacts" / "all-pages";

    const gridmoor::IconState before = readPhone();
    std::vector<std::string> moved;
    // Page 2's first row: a folder, then Gmail, Trello and Todoist (its widget stands below them).
    for (const gridmoor::IconItem& item : before.lists[2]) {
        if (item.app() && moved.size() < 3) moved.push_back(item.app()->bundleId);
    }
    ASSERT_EQ(moved, (std::vector<std::string>{"com.google.Gmail", "com.fogcreek.trello", "com.todoist.ios"}));
    const gridmoor::IconState expected = gridmoor::LayoutEditor::moveApps(moved, {gridmoor::DropTarget::Page{6, std::nullopt}}, before, gridmoor::HomeScreenGeometry::iPhone);

    const int status = runScript("all-pages.sh", scratch.path(), artifacts, "1366x1024");
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << readText(artifacts / "arranzo.log");

    const gridmoor::IconState after = readPhone();
    EXPECT_EQ(after.allBundleIds(), expected.allBundleIds()) << readText(artifacts / "arranzo.log");
    ASSERT_GE(after.lists.size(), 7u);
    const gridmoor::IconList& sixth = after.lists[6];
    ASSERT_GE(sixth.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(sixth[sixth.size() - 3 + k].bundleId(), moved[k]);
    // All Pages was remembered for the next start.
    EXPECT_NE(readText(scratch / "config" / "Arranzo" / "Arranzo.conf").find("allPages=true"), std::string::npos);
}

// The App Library under a virtual display: opened with Ctrl+L, searched, Yelp dragged from it
// onto page 1 and applied: read back from outside, the phone holds Yelp at the end of page 1.
TEST(EndToEnd, DragsAnAppFromTheAppLibraryOntoPageOneAndApplies) {
    gridmoor::test::SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    gridmoor::test::ScratchDir scratch("app-library");
    const fs::path artifacts = fs::path(ARRANZO_BINARY_DIR) / "test-artifacts" / "app-library";
    const gridmoor::IconState before = readPhone();
    const auto placed = before.allBundleIds();
    ASSERT_EQ(std::find(placed.begin(), placed.end(), "com.yelp.yelpiphone"), placed.end());

    const int status = runScript("app-library.sh", scratch.path(), artifacts, "1366x768");
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << readText(artifacts / "arranzo.log");

    const gridmoor::IconState after = readPhone();
    ASSERT_GE(after.lists.size(), 2u);
    ASSERT_FALSE(after.lists[1].empty());
    EXPECT_EQ(after.lists[1].back().bundleId(), "com.yelp.yelpiphone") << readText(artifacts / "arranzo.log");
    EXPECT_EQ(after.allBundleIds().size(), placed.size() + 1);  // nothing lost, one more
}

// Whether any process still runs with `text` among its arguments.
bool anyProcessMentions(const std::string& text) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string arguments = readText(entry.path() / "cmdline");
        std::replace(arguments.begin(), arguments.end(), '\0', ' ');
        if (arguments.find(text) != std::string::npos) return true;
    }
    return false;
}

// No phone daemon at all: "Try the Demo iPhone" on the searching screen, organise, apply. The
// simulated phone ends with the program, and what was written is there when it starts again.
TEST(EndToEnd, TriesTheDemoIPhoneWithNoPhoneDaemonOrganizesAndApplies) {
    gridmoor::test::ScratchDir scratch("demo");
    const fs::path artifacts = fs::path(ARRANZO_BINARY_DIR) / "test-artifacts" / "demo";
    const int status = runScript("demo.sh", scratch.path(), artifacts, "1366x768",
                                 "-u ARRANZO_FIXTURES_DIR -u XDG_STATE_HOME USBMUXD_SOCKET_ADDRESS='UNIX:" +
                                     (scratch / "no-daemon.sock").string() + "'");
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << readText(artifacts / "arranzo.log");

    const fs::path state = scratch / "home" / ".local/state/arranzo/demo-phone";
    EXPECT_FALSE(anyProcessMentions(state.string()));  // the simulated phone ended with the program
    std::vector<fs::path> written, backups;
    for (const auto& entry : fs::directory_iterator(state)) {
        if (entry.path().string().ends_with(".layout.plist")) written.push_back(entry.path());
    }
    for (const auto& entry : fs::directory_iterator(state / "Backups")) {
        if (entry.path().extension() == ".plist") backups.push_back(entry.path());  // beside each, its Home Screen's record
    }
    ASSERT_EQ(written.size(), 1u);
    ASSERT_EQ(backups.size(), 1u);
    const std::string udid = written.front().filename().string().substr(0, written.front().filename().string().find('.'));
    EXPECT_NE(backups.front().filename().string().find("(" + udid + ")"), std::string::npos) << backups.front();
    EXPECT_TRUE(fs::is_empty(scratch / "data") || !fs::exists(scratch / "data" / "Arranzo" / "Backups"));  // none among the user's

    // The demo phone started again on its state: the organised layout, not the one it came with.
    gridmoor::test::PhoneSimProcess again(state, {"--persist", "--phone", (fs::path(ARRANZO_BINARY).parent_path().parent_path() /
                                                                           "share/arranzo/demo-phone").string()});
    const gridmoor::test::ScopedEnv daemon({{"USBMUXD_SOCKET_ADDRESS", again.muxAddress()}});
    gridmoor::IdeviceTransport transport;
    const auto devices = transport.listDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices.front().udid, udid);
    const gridmoor::IconState now = gridmoor::IconState::parse(transport.open(udid)->readIconState("2"));
    std::vector<std::string> fresh;
    {
        gridmoor::test::ScratchDir other("demo-fresh");
        gridmoor::test::PhoneSimProcess untouched(other.path());
        const gridmoor::test::ScopedEnv daemon2({{"USBMUXD_SOCKET_ADDRESS", untouched.muxAddress()}});
        gridmoor::IdeviceTransport first;
        fresh = gridmoor::IconState::parse(first.open(first.listDevices().at(0).udid)->readIconState("2")).allBundleIds();
    }
    EXPECT_NE(now.allBundleIds(), fresh);
    const auto apps = [](const std::vector<std::string>& ids) { return std::set<std::string>(ids.begin(), ids.end()); };
    EXPECT_EQ(apps(now.allBundleIds()), apps(fresh));  // every app kept
}

// Three phones, two with the demo phone's apps and one with a few others: the first is sorted
// A–Z and copied to the other two from iPhone → Copy to Other iPhones…. Each is backed up and
// written; the first is left alone. Screenshots of both cards stay in test-artifacts/copy/.
TEST(EndToEnd, CopiesALayoutToTheOtherTwoOfThreeIPhones) {
    const std::string demo = std::string(ARRANZO_SOURCE_DIR) + "/fixtures", mini = std::string(ARRANZO_TEST_DATA) + "/fixture-mini";
    gridmoor::test::SimulatedPhone phones({"--phone", demo, "--phone", mini, "--phone", demo});
    ASSERT_TRUE(phones.ready());
    gridmoor::IdeviceTransport transport;
    const auto devices = transport.listDevices();
    ASSERT_EQ(devices.size(), 3u);
    const auto layoutOf = [&](std::size_t i) {
        return gridmoor::IconState::parse(transport.open(devices[i].udid)->readIconState("2")).allBundleIds();
    };
    const std::vector<std::string> first = layoutOf(0), second = layoutOf(1);
    ASSERT_EQ(layoutOf(2), first);

    gridmoor::test::ScratchDir scratch("copy");
    const fs::path artifacts = fs::path(ARRANZO_BINARY_DIR) / "test-artifacts" / "copy";
    const int status = runScript("copy.sh", scratch.path(), artifacts, "1366x768");
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << readText(artifacts / "arranzo.log");

    const auto apps = [](const std::vector<std::string>& ids) { return std::set<std::string>(ids.begin(), ids.end()); };
    EXPECT_EQ(layoutOf(0), first);  // the phone the layout came from was not written
    const std::vector<std::string> third = layoutOf(2);
    EXPECT_NE(third, first);  // sorted A–Z, as the first phone's pending layout was
    EXPECT_EQ(apps(third), apps(first));
    EXPECT_EQ(apps(layoutOf(1)), apps(second));  // its own apps kept, none it lacks added
    for (const char* which : {"phone 2", "phone 3"}) {
        ASSERT_EQ(phones.command(which), std::string("ok ") + which);
        EXPECT_TRUE(phones.statsReach("writes=1")) << which;
    }
    ASSERT_EQ(phones.command("phone 1"), "ok phone 1");
    EXPECT_TRUE(phones.statsReach("writes=0"));
    // One backup for each phone written, each named by its phone.
    std::vector<std::string> backups;
    for (const auto& entry : fs::directory_iterator(scratch / "data" / "Arranzo" / "backups")) {
        if (entry.path().extension() == ".plist") backups.push_back(entry.path().filename());
    }
    ASSERT_EQ(backups.size(), 2u);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(std::count_if(backups.begin(), backups.end(),
                                [&](const std::string& name) { return name.find("(" + devices[i].udid + ")") != std::string::npos; }),
                  1)
            << devices[i].udid;
    }
}

// On a laptop's screen: the window opens inside the screen, whole, and after it is moved, resized
// and quit it opens again where it was.
TEST(EndToEnd, TheWindowFitsALaptopScreenAndReopensWhereItWasClosed) {
    const auto readGeometry = [](const fs::path& file) {
        std::map<std::string, int> values;
        std::istringstream lines(readText(file));
        for (std::string line; std::getline(lines, line);) {
            const auto equals = line.find('=');
            if (equals != std::string::npos) values[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
        }
        return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
    };
    gridmoor::test::SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    gridmoor::test::ScratchDir scratch("window-place");
    const fs::path artifacts = fs::path(ARRANZO_BINARY_DIR) / "test-artifacts" / "window-place";
    const int status = runScript("window-place.sh", scratch.path(), artifacts, "1366x768", "ARRANZO_SETTLE_SECONDS=2");
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << readText(artifacts / "arranzo.log");
    const QRect screen(0, 0, 1366, 768);
    const QRect first = readGeometry(artifacts / "first.geometry");
    EXPECT_TRUE(screen.contains(first)) << first.x() << "," << first.y() << " " << first.width() << "x" << first.height();
    EXPECT_GE(first.height(), arranzo::ConnectView::minimumHeight());  // the whole ready screen, Apply included
    const QRect moved = readGeometry(artifacts / "moved.geometry");
    const QRect second = readGeometry(artifacts / "second.geometry");
    EXPECT_EQ(second, moved) << "moved to " << moved.x() << "," << moved.y() << " " << moved.width() << "x" << moved.height()
                             << ", reopened at " << second.x() << "," << second.y() << " " << second.width() << "x" << second.height();
}

// A phone as a new user meets one: "Trust This Computer?" still on its screen (or the phone
// locked) when the window opens, a write shown 0.8 s after it arrives, a connection closed after
// 2 s idle. Trust tapped (or unlocked): the window reads the phone by itself; after idle pauses,
// Sort A–Z and an apply go through.
TEST(EndToEnd, ReadsThePhoneOnceTrustedOrUnlockedAndWritesToASlowPhone) {
    for (const auto& [fault, heal] : {std::pair{"untrust", "trust"}, std::pair{"lock", "unlock"}}) {
        SCOPED_TRACE(fault);
        gridmoor::test::SimulatedPhone phone({"--apply-delay", "800", "--idle-close", "2"});
        ASSERT_TRUE(phone.ready());
        gridmoor::test::ScratchDir scratch("slow-phone");
        for (const char* folder : {"home", "data", "cache", "tmp"}) fs::create_directories(scratch / folder);
        const fs::path artifacts = fs::path(ARRANZO_BINARY_DIR) / "test-artifacts" / (std::string("slow-phone-") + fault);
        fs::remove_all(artifacts);
        const gridmoor::IconState before = readPhone();  // the phone's one read before the window's
        ASSERT_EQ(phone.command(fault), std::string("ok ") + fault);

        const std::string command = "env HOME='" + (scratch / "home").string() + "' XDG_CONFIG_HOME='" + (scratch / "home" / ".config").string() + "' XDG_DATA_HOME='" + (scratch / "data").string() +
                                    "' XDG_CACHE_HOME='" + (scratch / "cache").string() + "' TMPDIR='" + (scratch / "tmp").string() +
                                    "' XDG_RUNTIME_DIR='" + (scratch / "tmp").string() +
                                    "' QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 700x1200x24' '" + ARRANZO_SOURCE_DIR +
                                    "/tests/Views/slow-phone.sh' '" + ARRANZO_BINARY + "' '" + artifacts.string() + "'";
        int status = -1;
        std::thread driver([&] { status = std::system(command.c_str()); });
        for (int i = 0; i < 600 && !fs::exists(artifacts / "untrusted-shown"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const bool shown = fs::exists(artifacts / "untrusted-shown");
        EXPECT_TRUE(shown);
        EXPECT_NE(phone.command("stats").find("reads=1"), std::string::npos);
        EXPECT_EQ(phone.command(heal), std::string("ok ") + heal);
        // Read within five seconds of the change, with no key pressed.
        EXPECT_TRUE(phone.statsReach("reads=2")) << phone.command("stats");
        std::ofstream(artifacts / "trusted").put('\n');
        driver.join();
        ASSERT_TRUE(shown);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0) << readText(artifacts / "arranzo.log");

        const gridmoor::IconState after = readPhone();
        EXPECT_NE(phone.command("stats").find("writes=1"), std::string::npos) << phone.command("stats");
        EXPECT_NE(after.allBundleIds(), before.allBundleIds());
        std::vector<std::string> sortedBefore = before.allBundleIds(), sortedAfter = after.allBundleIds();
        std::sort(sortedBefore.begin(), sortedBefore.end());
        std::sort(sortedAfter.begin(), sortedAfter.end());
        EXPECT_EQ(sortedAfter, sortedBefore);  // every app still there
        for (const char* shot : {"1-untrusted.png", "2-read.png", "3-sorted.png", "4-result.png"}) {
            EXPECT_TRUE(fs::is_regular_file(artifacts / shot)) << shot;
        }
    }
}

// A cable that cuts one request in twenty, in the window as a person drives it: read, organised,
// applied and restored all the same, and no screen shows the device library's words (read over
// AT-SPI, as a screen reader reads them).
TEST(EndToEnd, AppliesAndRestoresThroughACableThatCutsRequests) {
    gridmoor::test::SimulatedPhone phone({"--drop-rate", "0.05", "--seed", "5"});
    ASSERT_TRUE(phone.ready());
    const std::string lookup = readText(fs::path(ARRANZO_SOURCE_DIR) / "fixtures" / "itunes-lookup.json");
    gridmoor::test::LocalHttpServer store(200, lookup);
    gridmoor::test::ScratchDir scratch("cut-cable");
    const fs::path artifacts = fs::path(ARRANZO_BINARY_DIR) / "test-artifacts" / "cut-cable";
    const gridmoor::IconState before = readPhone();
    const int status = runScript("apply-and-restore.sh", scratch.path(), artifacts, "1366x768",
                                 "ARRANZO_LOOKUP_URL='http://127.0.0.1:" + std::to_string(store.port()) + "/lookup'", true);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << readText(artifacts / "arranzo.log");

    EXPECT_TRUE(phone.statsReach("writes=2")) << readText(artifacts / "arranzo.log");
    EXPECT_EQ(readPhone(), before);  // restored
    const std::string stats = phone.command("stats");
    EXPECT_GT(gridmoor::test::cutsIn(stats), 0) << stats;
    std::string screens;
    for (const char* shot : {"1-read", "2-organized", "3-applied", "4-backups", "5-confirm", "6-restored"}) {
        const std::string texts = readText(artifacts / (std::string(shot) + ".txt"));
        EXPECT_FALSE(texts.empty()) << shot;
        screens += texts;
        EXPECT_FALSE(gridmoor::test::hasLibraryText(texts)) << shot << ":\n" << texts;
    }
    EXPECT_NE(readText(artifacts / "3-applied.txt").find("Applied"), std::string::npos) << readText(artifacts / "3-applied.txt");
    EXPECT_NE(readText(artifacts / "6-restored.txt").find("Restored"), std::string::npos) << readText(artifacts / "6-restored.txt");
}

// The window as a screen reader reads it over AT-SPI, the bus a Linux desktop's readers use: the
// page arrows and the header's and action bar's controls are push buttons; focused as a reader's
// user focuses them, Return presses them; the Organize menu's rows are menu items.
TEST(EndToEnd, AScreenReaderFindsButtonsAndMenuItemsAndReturnPressesThem) {
    gridmoor::test::SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    gridmoor::test::ScratchDir scratch("accessible-controls");
    const fs::path artifacts = fs::path(ARRANZO_BINARY_DIR) / "test-artifacts" / "accessible-controls";
    const int status = runScript("accessible-controls.sh", scratch.path(), artifacts, "1366x768", "", true);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << readText(artifacts / "arranzo.log");

    const std::pair<const char*, std::vector<const char*>> readings[] = {
        {"1-preview.roles", {"push button\tPrevious Page", "push button\tNext Page", "push button\tOrganize", "push button\tRestore from Backup",
                             "check box\tApp Library", "menu item\tEdit"}},
        {"2-backups.roles", {"dialog\tRestore from Backup", "push button\tClose"}},  // opened by Return
        {"3-organize-menu.roles", {"popup menu\tOrganize", "menu item\tOrganize by Purpose", "menu item\tOrganize by Color", "menu item\tSort A–Z",
                                   "menu item\tOrganize into Folders", "check box\tKeep My Folders"}},
    };
    for (const auto& [file, lines] : readings) {
        const std::string read = "\n" + readText(artifacts / file) + "\n";
        for (const char* line : lines) EXPECT_NE(read.find("\n" + std::string(line) + "\n"), std::string::npos) << file << " lacks " << line << ":" << read;
    }
}

// The App Library opened from All Pages with the window anywhere on a laptop's screen: the window
// grows for it, leftwards where the screen ends, and stays whole on the screen.
TEST(EndToEnd, TheAppLibraryKeepsTheWindowOnTheScreenFromEveryPlace) {
    gridmoor::test::SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    gridmoor::test::ScratchDir scratch("library-on-screen");
    const fs::path artifacts = fs::path(ARRANZO_BINARY_DIR) / "test-artifacts" / "library-on-screen";
    const int status = runScript("library-on-screen.sh", scratch.path(), artifacts, "1366x768", "ARRANZO_SETTLE_SECONDS=2");
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << readText(artifacts / "arranzo.log");
    const QRect screen(0, 0, 1366, 768);
    for (const int x : {0, 200, 379, 426}) {
        std::map<std::string, int> values;
        std::istringstream lines(readText(artifacts / ("at-" + std::to_string(x) + ".geometry")));
        for (std::string line; std::getline(lines, line);) {
            const auto equals = line.find('=');
            if (equals != std::string::npos) values[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
        }
        const QRect window(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
        EXPECT_TRUE(screen.contains(window)) << "from x = " << x << ": " << window.x() << "," << window.y() << " " << window.width() << "x"
                                             << window.height();
        EXPECT_GT(window.width(), 940) << "from x = " << x;  // it made room for the panel
    }
}

// Started a second time, Arranzo brings the running window forward and ends: one window, one
// writer.
TEST(EndToEnd, ASecondStartRaisesTheFirstWindowAndEnds) {
    gridmoor::test::SimulatedPhone phone;
    ASSERT_TRUE(phone.ready());
    gridmoor::test::ScratchDir scratch("second-start");
    const fs::path artifacts = fs::path(ARRANZO_BINARY_DIR) / "test-artifacts" / "second-start";
    const int status = runScript("second-start.sh", scratch.path(), artifacts, "1366x768", "ARRANZO_SETTLE_SECONDS=2");
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << readText(artifacts / "arranzo.log");
    const std::string result = readText(artifacts / "second-start.result");
    EXPECT_NE(result.find("STATUS=0"), std::string::npos) << result << readText(artifacts / "second.log");
    EXPECT_NE(result.find("WINDOWS=1"), std::string::npos) << result;
}
