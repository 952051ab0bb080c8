#pragma once

// A phone made of a fixture directory written by the test, already read and shown by a
// controller that the manual scheduler drives (workers and clock), with a genre source that
// records what it was asked and can be made to fail; shared by the controller flows' tests.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ColorSort/PngWriter.hpp"
#include "Controller/WindowController.hpp"
#include "Controller/FixtureTransport.hpp"
#include "Controller/ManualEdits.hpp"
#include "Files/Files.hpp"
#include "Planner/Composer.hpp"
#include "support/ManualScheduler.hpp"
#include "support/ScopedEnv.hpp"
#include "support/ScratchDir.hpp"
#include "Safety/Backup.hpp"


namespace arranzo::test {



// A layout in the phone's JSON: the dock, then the pages.
const char* const typical = R"([
  [{"bundleIdentifier": "com.example.phone", "displayName": "Phone"}],
  [{"bundleIdentifier": "com.example.bank", "displayName": "Bank"},
   {"bundleIdentifier": "com.example.tool.beta", "displayName": "Tool β"},
   {"bundleIdentifier": "com.example.notes"},
   {"listType": "folder", "displayName": "Tools", "iconLists": [[
     {"bundleIdentifier": "com.apple.tips", "displayName": "Tips"},
     {"bundleIdentifier": "com.example.game", "displayName": "Game"}]]}],
  [{"bundleIdentifier": "com.example.red", "displayName": "Red"},
   {"bundleIdentifier": "com.example.blue", "displayName": "Blue"}]
])";

const char* const lookup = R"({"resultCount": 3, "results": [
  {"bundleId": "com.example.bank", "primaryGenreName": "Finance", "genreIds": ["6015"]},
  {"bundleId": "com.example.notes", "primaryGenreName": "Productivity", "genreIds": ["6007"]},
  {"bundleId": "com.example.game", "primaryGenreName": "Games", "genreIds": ["6014"]}]})";

inline gridmoor::Bytes icon(std::array<std::uint8_t, 4> colour) {
    return gridmoor::test::encodePng(32, 32, gridmoor::test::iconPixels(32, colour, colour, 0));
}

// A phone made of a fixture directory, already read and shown, with a genre source that
// records what it was asked and can be made to fail.
struct Phone {
    gridmoor::test::ScratchDir scratch{"controller-flows"};
    arranzo::test::ManualScheduler scheduler;
    std::vector<std::vector<std::string>> genreCalls;
    bool genresFail = false;
    std::vector<bool> lookUps;  // per call of the genre source: whether it might ask the App Store
    std::unique_ptr<arranzo::IconLibrary> icons;
    std::shared_ptr<gridmoor::FileBackupStore> store;
    std::unique_ptr<arranzo::WindowController> model;

    /// `keepFolders`: Keep My Folders; off, every folder dissolves as the tests of the organises
    /// expect, and keeping them has tests of its own.
    /// `answer`: what the App Store answers for the genres.
    explicit Phone(const std::string& layout = typical, std::map<std::string, gridmoor::Bytes> pngs = {}, bool keepFolders = false,
                   std::string answer = lookup) {
        const auto phone = scratch / "phone";
        std::filesystem::create_directories(phone / "icons");
        gridmoor::writeFileAtomically((phone / "current_raw.json").string(), gridmoor::Bytes(layout.begin(), layout.end()));
        for (const auto& [id, png] : pngs) gridmoor::writeFileAtomically((phone / "icons" / (id + ".png")).string(), png);
        icons = std::make_unique<arranzo::IconLibrary>(std::make_shared<gridmoor::IconCache>(scratch / "icons"), scheduler);
        store = std::make_shared<gridmoor::FileBackupStore>(scratch / "backups");
        auto genres = [this, answer = std::move(answer)](const std::vector<std::string>& ids, const arranzo::GenreRequest& request) {
            EXPECT_TRUE(arranzo::test::ManualScheduler::inBackground()) << "the genre source ran on the UI thread";
            genreCalls.push_back(ids);
            lookUps.push_back(request.lookUp);
            if (genresFail) throw std::runtime_error("The Internet connection appears to be offline.");
            const std::string& body = answer;
            return gridmoor::parseLookupResponse(gridmoor::Bytes(body.begin(), body.end()));
        };
        model = std::make_unique<arranzo::WindowController>(
            arranzo::WindowController::Collaborators{std::make_shared<arranzo::FixtureTransport>(phone, arranzo::FixtureTransport::Device::connected),
                                           store, icons.get(), genres, {}, gridmoor::ChoicesFile(scratch / "choices.json")},
            scheduler);
        model->organizer().setStoreLookup(true);  // answered; the question card has tests of its own
        model->organizer().setKeepFolders(keepFolders);
        model->connection().start();
        scheduler.settle();
        EXPECT_EQ(model->connection().phase().kind, arranzo::Phase::Case::ready) << model->connection().phase().message;
    }

    const gridmoor::IconState& shown() const { return model->connection().phase().snapshot->layout; }
    std::string failedText() const {
        if (!model->writer().outcome()) return "(no outcome)";
        const auto* failed = std::get_if<arranzo::ApplyOutcome::Failed>(&model->writer().outcome()->value);
        return failed ? failed->text : "(not failed)";
    }
    // Every app of the pending target, folders included, page by page.
    std::vector<std::string> pendingIds() const { return model->editor().pendingTarget()->allBundleIds(); }
};

inline std::vector<std::string> folderApps(const gridmoor::IconState& state, const std::string& name) {
    for (const auto& entry : state.folders()) {
        if (entry.name != name) continue;
        std::vector<std::string> ids;
        for (const auto& page : entry.pages) {
            for (const auto& item : page) {
                if (const auto id = item.bundleId()) ids.push_back(*id);
            }
        }
        return ids;
    }
    return {};
}

}  // namespace arranzo::test
