// The catalogues of packaging/po, shipped or drafts: each one is whole, and every translation
// keeps the placeholders of its English text, which are filled in after the lookup.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "Localization/Catalog.hpp"

namespace {

// The placeholders of a text, sorted: "%1" … "%9" and "%n".
std::vector<std::string> placeholders(const std::string& text) {
    static const std::regex placeholder("%[1-9n]");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it) found.push_back(it->str());
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

TEST(Catalogues, AreWholeAndKeepEveryPlaceholder) {
    const std::filesystem::path locale = std::filesystem::path(ARRANZO_BINARY_DIR) / "po-check";
    if (!std::filesystem::exists(locale)) GTEST_SKIP() << "no catalogue written yet";
    for (const auto& language : std::filesystem::directory_iterator(locale)) {
        SCOPED_TRACE(language.path().filename().string());
        const auto catalog = gridmoor::Catalog::load(language.path() / "LC_MESSAGES" / "arranzo.mo");
        ASSERT_TRUE(catalog.has_value());
        EXPECT_GT(catalog->size(), 300u);
        for (const auto& [english, forms] : catalog->texts()) {
            for (const std::string& form : forms) {
                // A form for one may say "one" where the English has its number.
                if (forms.size() > 1 && placeholders(form).size() + 1 == placeholders(english).size()) continue;
                EXPECT_EQ(placeholders(form), placeholders(english)) << english << " → " << form;
            }
            // What is said of an interrupted write names the device by the word the iPad's replaces.
            if (english.starts_with("The last write to this iPhone")) {
                EXPECT_NE(forms.front().find("iPhone"), std::string::npos) << forms.front();
            }
        }
    }
}
