#include "Localization/Text.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "Localization/Catalog.hpp"

namespace gridmoor {

namespace {

// Texts written for a Mac, in the words of the computer they run on elsewhere. The keys stay
// the Mac's English texts; elsewhere the computer's words are what a catalogue translates.
constexpr std::pair<std::string_view, std::string_view> otherComputers[] = {
    {"Your iPhone doesn’t trust this Mac yet.", trLater("Your iPhone doesn’t trust this computer yet.")},
    {"Connect your iPhone or iPad to this Mac with a USB cable.", trLater("Connect your iPhone or iPad to this computer with a USB cable.")},
    {"An iPhone is connected to this Mac. Switching leaves the demo; changes you haven’t applied to the Demo iPhone are discarded.",
     trLater("An iPhone is connected to this computer. Switching leaves the demo; changes you haven’t applied to the Demo iPhone are "
             "discarded.")},
    {"The backup from %1 goes to the Trash. You can put it back from the Trash in Finder.",
     trLater("The backup from %1 goes to the Trash. You can put it back from the Trash in your file manager.")},
};

struct Language {
    std::string name;
    Catalog catalog;
};

// The language in use; those used before stay alive, as another thread may still read one.
std::atomic<const Language*> current{nullptr};
std::mutex keptLock;
std::vector<std::unique_ptr<const Language>> kept;

// The English text as this computer says it.
std::string_view here(std::string_view english) {
#ifndef __APPLE__
    for (const auto& [mac, computer] : otherComputers) {
        if (english == mac) return computer;
    }
#endif
    return english;
}

// How counts are written; plain digits when null.
std::atomic<std::string (*)(std::int64_t)> numbers{nullptr};

}  // namespace

std::string numberText(std::int64_t n) {
    const auto format = numbers.load(std::memory_order_acquire);
    return format ? format(n) : std::to_string(n);
}

void useNumbers(std::string (*format)(std::int64_t)) { numbers.store(format, std::memory_order_release); }

std::string tr(std::string_view english) {
    const std::string_view text = here(english);
    if (const Language* language = current.load(std::memory_order_acquire)) {
        if (const std::string* translated = language->catalog.find(text)) return *translated;
    }
    return std::string(text);
}

std::string trn(std::string_view singular, std::string_view plural, std::uint64_t n) {
    std::string text;
    const Language* language = current.load(std::memory_order_acquire);
    const std::string* translated = language ? language->catalog.find(singular, n) : nullptr;
    text = translated ? *translated : std::string(n == 1 ? singular : plural);
    const std::string number = numberText(static_cast<std::int64_t>(n));
    for (std::size_t at = text.find("%n"); at != std::string::npos; at = text.find("%n", at + number.size())) {
        text.replace(at, 2, number);
    }
    return text;
}

std::string useLanguages(const std::vector<std::string>& languages, const std::filesystem::path& directory) {
    knowLanguagesIn(directory);  // names given in any of them stay Arranzo's, in English too
    for (const std::string& name : languages) {
        // A name that could reach outside the folder is no language.
        if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.front() == '.') continue;
        if (name == "en" || name.starts_with("en_")) break;  // the texts' own language
        std::optional<Catalog> catalog = Catalog::load(directory / name / "LC_MESSAGES" / "arranzo.mo");
        if (!catalog) continue;
        auto language = std::make_unique<const Language>(Language{name, std::move(*catalog)});
        current.store(language.get(), std::memory_order_release);
        const std::lock_guard lock(keptLock);
        kept.push_back(std::move(language));
        return name;
    }
    current.store(nullptr, std::memory_order_release);
    return {};
}

namespace {

// Every language of the shipped folder, read once when first asked.
struct Known {
    std::mutex lock;
    std::filesystem::path directory;
    bool read = false;
    std::vector<Catalog> catalogs;
};

Known& known() {
    static Known instance;
    return instance;
}

}  // namespace

void knowLanguagesIn(const std::filesystem::path& directory) {
    Known& k = known();
    const std::lock_guard lock(k.lock);
    if (k.read && k.directory == directory) return;
    k.directory = directory;
    k.read = false;
    k.catalogs.clear();
}

std::vector<std::string> inEveryLanguage(std::string_view english) {
    const std::string_view text = here(english);
    std::vector<std::string> out{std::string(text)};
    Known& k = known();
    const std::lock_guard lock(k.lock);
    if (!k.read && !k.directory.empty()) {
        k.read = true;
        std::error_code error;
        std::vector<std::filesystem::path> files;
        for (std::filesystem::directory_iterator entry(k.directory, error), end; !error && entry != end; entry.increment(error)) {
            files.push_back(entry->path() / "LC_MESSAGES" / "arranzo.mo");
        }
        std::sort(files.begin(), files.end());  // the same order on every run
        for (const auto& file : files) {
            if (std::optional<Catalog> catalog = Catalog::load(file)) k.catalogs.push_back(std::move(*catalog));
        }
    }
    for (const Catalog& catalog : k.catalogs) {
        const std::string* translated = catalog.find(text);
        if (translated && std::find(out.begin(), out.end(), *translated) == out.end()) out.push_back(*translated);
    }
    return out;
}

std::string currentLanguage() {
    const Language* language = current.load(std::memory_order_acquire);
    return language ? language->name : std::string();
}

std::string formatText(std::string_view pattern, std::initializer_list<std::string_view> args) {
    const std::vector<std::string_view> values(args);
    std::string out;
    out.reserve(pattern.size() + 16);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const std::size_t n = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (n < values.size()) {
                out += values[n];
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

}  // namespace gridmoor
