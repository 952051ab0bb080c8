// Catalogues: read as msgfmt writes them, chosen by the desktop's language, each language's plural
// rule, and English whenever a catalogue is missing, damaged or lacks a text.

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "Localization/Catalog.hpp"
#include "Localization/Text.hpp"
#include "support/ScratchDir.hpp"

using gridmoor::Catalog;

namespace {

const std::filesystem::path catalogues = std::filesystem::path(ARRANZO_BINARY_DIR) / "test-locale";

std::vector<std::uint8_t> bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Puts English back for the tests that follow.
struct English {
    ~English() { gridmoor::useLanguages({}, {}); }
};

}  // namespace

TEST(Catalog, TheDesktopsLanguageChoosesAndEnglishIsTheFallback) {
    English restore;
    struct Case {
        const char* name;
        std::vector<std::string> languages;
        const char* used;
        const char* restoreText;
    };
    const Case cases[] = {
        {"German by its country", {"de_AT", "de"}, "de", "Aus Backup wiederherstellen"},
        {"the first that has one", {"fr_FR", "fr", "ar"}, "ar", "الاستعادة من نسخة احتياطية"},
        {"English asked before German", {"en_GB", "en", "de"}, "", "Restore from Backup"},
        {"none shipped", {"fr", "ja"}, "", "Restore from Backup"},
        {"a name that leaves the folder", {"../test-locale/de", "/de"}, "", "Restore from Backup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gridmoor::useLanguages(c.languages, catalogues), c.used);
        EXPECT_EQ(gridmoor::currentLanguage(), c.used);
        EXPECT_EQ(gridmoor::tr("Restore from Backup"), c.restoreText);
    }
    gridmoor::useLanguages({"de"}, catalogues);
    EXPECT_EQ(gridmoor::tr("A text no catalogue has"), "A text no catalogue has");
    EXPECT_EQ(gridmoor::tr("Not translated here"), "Not translated here");  // an empty translation is none
    // A text written for a Mac is looked up as this computer says it.
    EXPECT_EQ(gridmoor::tr("Your iPhone doesn’t trust this Mac yet."), "Dein iPhone vertraut diesem Computer noch nicht.");
}

TEST(Catalog, ADamagedCatalogueIsNotUsedAtAll) {
    English restore;
    const std::vector<std::uint8_t> whole = bytesOf(catalogues / "de" / "LC_MESSAGES" / "arranzo.mo");
    ASSERT_TRUE(Catalog::read(whole).has_value());
    EXPECT_EQ(Catalog::read(whole)->size(), 5u);  // the header is no text, and msgfmt leaves an untranslated one out
    std::vector<std::uint8_t> hugeCount = whole;
    hugeCount[8] = hugeCount[9] = hugeCount[10] = hugeCount[11] = 0xff;
    std::vector<std::uint8_t> offsetOutside = whole;
    offsetOutside[16] = 0xf0;  // the translations' table far beyond the end
    offsetOutside[17] = 0xff;
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {},
        std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)),
        hugeCount,
        offsetOutside,
        std::vector<std::uint8_t>(40, 0),
    };
    for (std::size_t i = 0; i < damaged.size(); ++i) EXPECT_FALSE(Catalog::read(damaged[i]).has_value()) << i;

    // In the folder, a damaged German catalogue gives way to the next language asked for.
    gridmoor::test::ScratchDir scratch("damaged-catalogue");
    std::filesystem::create_directories(scratch / "de" / "LC_MESSAGES");
    std::filesystem::create_directories(scratch / "ar" / "LC_MESSAGES");
    std::ofstream(scratch / "de" / "LC_MESSAGES" / "arranzo.mo", std::ios::binary)
        .write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(whole.size() / 2));
    std::filesystem::copy_file(catalogues / "ar" / "LC_MESSAGES" / "arranzo.mo", scratch / "ar" / "LC_MESSAGES" / "arranzo.mo");
    EXPECT_EQ(gridmoor::useLanguages({"de", "ar"}, scratch.path()), "ar");
    EXPECT_EQ(gridmoor::useLanguages({"de"}, scratch.path()), "");
    EXPECT_EQ(gridmoor::tr("Restore from Backup"), "Restore from Backup");
}

TEST(Catalog, EachLanguageHasItsOwnPluralForms) {
    English restore;
    struct Case {
        const char* language;
        std::uint64_t n;
        const char* text;
    };
    const Case cases[] = {
        {"", 1, "1 app elsewhere"},
        {"", 0, "0 apps elsewhere"},
        {"", 12, "12 apps elsewhere"},
        {"de", 1, "1 App woanders"},
        {"de", 0, "0 Apps woanders"},
        {"de", 2, "2 Apps woanders"},
        {"ar", 0, "لا تطبيق في مكان آخر"},
        {"ar", 1, "تطبيق واحد في مكان آخر"},
        {"ar", 2, "تطبيقان في مكان آخر"},
        {"ar", 3, "3 تطبيقات في مكان آخر"},
        {"ar", 10, "10 تطبيقات في مكان آخر"},
        {"ar", 11, "11 تطبيقًا في مكان آخر"},
        {"ar", 99, "99 تطبيقًا في مكان آخر"},
        {"ar", 100, "100 تطبيق في مكان آخر"},
        {"ar", 102, "102 تطبيق في مكان آخر"},
        {"ar", 103, "103 تطبيقات في مكان آخر"},
        {"ar", 111, "111 تطبيقًا في مكان آخر"},
    };
    for (const Case& c : cases) {
        gridmoor::useLanguages(*c.language ? std::vector<std::string>{c.language} : std::vector<std::string>{}, catalogues);
        EXPECT_EQ(gridmoor::trn("%n app elsewhere", "%n apps elsewhere", c.n), c.text) << c.language << " " << c.n;
    }
}

// A rule is read as the C it is written in; one that is not, or nests without end, makes the
// catalogue unusable rather than choosing forms at random.
TEST(Catalog, ReadsPluralRulesAsCAndRefusesTheRest) {
    const auto withRule = [](const std::string& rule) {
        // A catalogue of the header alone, laid out as msgfmt lays it out.
        const std::string header = "Plural-Forms: nplurals=3; plural=" + rule + ";\n";
        std::vector<std::uint8_t> bytes(28 + 16, 0);
        const auto put = [&bytes](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        put(0, 0x950412de);
        put(8, 1);
        put(12, 28);
        put(16, 36);
        put(28, 0);
        put(32, 44);
        put(36, static_cast<std::uint32_t>(header.size()));
        put(40, 45);
        bytes.push_back(0);
        bytes.insert(bytes.end(), header.begin(), header.end());
        bytes.push_back(0);
        return Catalog::read(bytes);
    };
    // Russian's rule: 1, 21 → 0; 2–4, 22 → 1; 5–20, 11–14 → 2.
    const auto russian = withRule("(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2)");
    ASSERT_TRUE(russian.has_value());
    const std::map<std::uint64_t, std::size_t> expected{{1, 0}, {21, 0}, {2, 1}, {4, 1}, {22, 1}, {5, 2}, {11, 2}, {12, 2}, {14, 2}, {20, 2}, {0, 2}};
    for (const auto& [n, form] : expected) EXPECT_EQ(russian->formFor(n), form) << n;
    ASSERT_TRUE(withRule("n / 0 + !(n > 1) - -1").has_value());  // no division by zero, unary operators
    EXPECT_EQ(withRule("n / 0 + !(n > 1) - -1")->formFor(1), 2u);
    const std::vector<std::string> bad{"", "n ==", "n ? 1", "(n", "n $ 2", "x", std::string(200, '(') + "n" + std::string(200, ')')};
    for (const std::string& rule : bad) {
        EXPECT_FALSE(withRule(rule).has_value()) << rule;
    }
}

TEST(Catalog, DesktopLanguagesFollowGettextsOrder) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::vector<std::string> languages;
    };
    const Case cases[] = {
        {{{"LANGUAGE", "pt_BR:fr"}, {"LANG", "de_DE.UTF-8"}}, {"pt_BR", "pt", "fr", "de_DE", "de"}},
        {{{"LC_ALL", "ja_JP.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "de_DE"}}, {"ja_JP", "ja"}},
        {{{"LC_MESSAGES", "ar_EG.UTF-8@latin"}, {"LANG", "de_DE"}}, {"ar_EG", "ar"}},
        {{{"LANGUAGE", "fr"}, {"LC_ALL", "C"}}, {}},          // the plain locale: LANGUAGE is not heeded
        {{{"LANGUAGE", "fr"}, {"LC_ALL", "C.UTF-8"}}, {}},
        {{{"LANGUAGE", "::zh_CN::"}, {"LANG", "zh_CN.UTF-8"}}, {"zh_CN", "zh"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        const auto get = [&c](const char* name) -> std::optional<std::string> {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? std::nullopt : std::optional(found->second);
        };
        EXPECT_EQ(gridmoor::desktopLanguages(get), c.languages);
    }
}
