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
            const std::string* plural = catalog->pluralOf(english);
            const std::vector<std::string> wanted = placeholders(plural ? *plural : english);
            std::vector<std::string> withoutNumber = wanted;
            if (const auto n = std::find(withoutNumber.begin(), withoutNumber.end(), "%n"); n != withoutNumber.end()) withoutNumber.erase(n);
            for (const std::string& form : forms) {
                // Of a language's several forms, the one for one (or two) may say the word where the
                // English plural has the number; a language's only form must have it.
                if (forms.size() > 1 && placeholders(form) == withoutNumber) continue;
                EXPECT_EQ(placeholders(form), wanted) << english << " → " << form;
            }
            // What is said of an interrupted write names the device by the word the iPad's replaces.
            if (english.starts_with("The last write to this iPhone")) {
                EXPECT_NE(forms.front().find("iPhone"), std::string::npos) << forms.front();
            }
        }
    }
}
