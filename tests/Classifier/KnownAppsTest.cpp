// The built-in tables against real apps: every Apple app of a current iPhone where a person
// expects it, and a broad table of other apps, with their App Store genres, that are not on
// the demo phone.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "Classifier/RuleClassifier.hpp"

using namespace gridmoor;

namespace {

Classification classify(const std::vector<AppInfo>& apps) {
    return RuleClassifier(RuleTables::bundled()).classify(apps, GroupDefinition::defaults());
}

}  // namespace

TEST(KnownApps, AppleAppsGoWhereAPersonExpectsThemByTheList) {
    const std::vector<std::pair<const char*, GroupID>> apple = {
        // The ones opened every day.
        {"com.apple.Preferences", GroupID::life}, {"com.apple.AppStore", GroupID::life},
        {"com.apple.mobiletimer", GroupID::life}, {"com.apple.calculator", GroupID::life},
        {"com.apple.mobilephone", GroupID::life}, {"com.apple.MobileSMS", GroupID::life},
        {"com.apple.facetime", GroupID::life}, {"com.apple.MobileAddressBook", GroupID::life},
        {"com.apple.mobilesafari", GroupID::life}, {"com.apple.Maps", GroupID::life},
        {"com.apple.weather", GroupID::life}, {"com.apple.Health", GroupID::life},
        {"com.apple.Fitness", GroupID::life}, {"com.apple.findmy", GroupID::life},
        {"com.apple.Home", GroupID::life}, {"com.apple.Bridge", GroupID::life},
        {"com.apple.journal", GroupID::life}, {"com.apple.store.Jolly", GroupID::life},
        {"com.apple.mobilemail", GroupID::work}, {"com.apple.mobilecal", GroupID::work},
        {"com.apple.reminders", GroupID::work}, {"com.apple.mobilenotes", GroupID::work},
        {"com.apple.DocumentsApp", GroupID::work}, {"com.apple.freeform", GroupID::work},
        {"com.apple.Translate", GroupID::work}, {"com.apple.VoiceMemos", GroupID::work},
        {"com.apple.Passwords", GroupID::work}, {"com.apple.Keynote", GroupID::work},
        {"com.apple.Pages", GroupID::work}, {"com.apple.Numbers", GroupID::work},
        {"com.apple.Passbook", GroupID::money}, {"com.apple.stocks", GroupID::money},
        {"com.apple.mobileslideshow", GroupID::media}, {"com.apple.camera", GroupID::media},
        {"com.apple.Music", GroupID::media}, {"com.apple.tv", GroupID::media},
        {"com.apple.podcasts", GroupID::media}, {"com.apple.iBooks", GroupID::media},
        {"com.apple.news", GroupID::media}, {"com.apple.MobileStore", GroupID::media},
        {"com.apple.GenerativePlaygroundApp", GroupID::media}, {"com.apple.iMovie", GroupID::media},
        {"com.apple.clips", GroupID::media}, {"com.apple.mobilegarageband", GroupID::media},
        {"com.shazam.Shazam", GroupID::media},
        {"com.apple.TestFlight", GroupID::dev}, {"com.apple.Playgrounds", GroupID::dev},
        {"developer.apple.wwdc-Release", GroupID::dev},
        // The rarely opened ones, archived because the list says so.
        {"com.apple.tips", GroupID::archive}, {"com.apple.measure", GroupID::archive},
        {"com.apple.Magnifier", GroupID::archive}, {"com.apple.compass", GroupID::archive},
        {"com.apple.supportapp", GroupID::archive}, {"com.apple.Remote", GroupID::archive},
    };
    std::vector<AppInfo> apps;
    for (const auto& [id, group] : apple) apps.push_back(AppInfo{id, id, std::nullopt});
    apps.push_back(AppInfo{"com.apple.SomethingNew", "New", std::nullopt});

    const Classification result = classify(apps);
    for (std::size_t i = 0; i < apple.size(); ++i) {
        const Assignment& a = result.assignments[i];
        EXPECT_EQ(a.group, apple[i].second) << a.bundleId;
        EXPECT_EQ(a.reason, ClassificationReason{ClassificationReason::Table{}}) << a.bundleId << ": " << a.reason.description();
    }
    // An Apple app the list does not know yet still goes to the archive, saying why.
    EXPECT_EQ(result.assignments.back().group, GroupID::archive);
    EXPECT_EQ(result.assignments.back().reason, ClassificationReason{ClassificationReason::AppleSystem{}});
}

TEST(KnownApps, AgreeWithAPersonOnABroadTableOfRealApps) {
    // tests/data/real-apps.json: apps that are not on the demo phone, each with its App Store
    // genre ids (primary first) and the groups a person would accept for it.
    std::ifstream in(ARRANZO_TEST_DATA "/real-apps.json");
    ASSERT_TRUE(in) << "real-apps.json";
    const nlohmann::json table = nlohmann::json::parse(in);
    std::vector<AppInfo> apps;
    for (const auto& row : table) {
        apps.push_back(AppInfo{row.at("bundleId"), row.at("name"), AppGenre{"", row.at("genres").get<std::vector<std::int64_t>>()}});
    }
    const Classification result = classify(apps);
    std::size_t agreed = 0;
    std::string disagreements;
    for (std::size_t i = 0; i < apps.size(); ++i) {
        const std::optional<GroupID>& group = result.assignments[i].group;
        const auto accepted = table[i].at("accept").get<std::vector<std::string>>();
        if (group && std::find(accepted.begin(), accepted.end(), group->rawValue()) != accepted.end()) {
            ++agreed;
        } else {
            disagreements += "\n  " + apps[i].displayName + " → " + (group ? group->rawValue() : "unsorted");
        }
    }
    const double agreement = static_cast<double>(agreed) / static_cast<double>(apps.size());
    std::printf("Agreement on %zu real apps: %zu (%.1f %%)%s\n", apps.size(), agreed, 100 * agreement, disagreements.c_str());
    EXPECT_GE(agreement, 0.95) << disagreements;
}
