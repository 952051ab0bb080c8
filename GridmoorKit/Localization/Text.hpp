#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace gridmoor {

/// The user-visible text for `english` in the language chosen with `useLanguages`: the English
/// text is both the lookup key and the fallback, for a text the catalogue lacks and when no
/// catalogue is used. Texts that speak of a Mac ("this Mac", "Finder") read "this computer" and
/// "your file manager" on other platforms, and are looked up so.
std::string tr(std::string_view english);

/// Marks an English text that reaches `tr` later (from a table, or as one of two a condition
/// chooses), so that the extraction of the texts to translate finds it; returns it as it is.
constexpr const char* trLater(const char* english) { return english; }

/// The text for a number `n` of something: `singular` or `plural` in English, else the form the
/// language's rule gives for `n`; "%n" in it becomes the number.
std::string trn(std::string_view singular, std::string_view plural, std::uint64_t n);

/// Uses the catalogue "<directory>/<language>/LC_MESSAGES/arranzo.mo" of the first of
/// `languages` that has a whole one ("pt_BR", then "pt" …); English when none has. Returns the
/// language used, empty for English. Meant for the start, before other threads ask for texts;
/// a catalogue once used stays in memory.
std::string useLanguages(const std::vector<std::string>& languages, const std::filesystem::path& directory);
/// The language of the texts now: as `useLanguages` returned, empty for English.
std::string currentLanguage();

/// The languages whose catalogues stand in `directory` ("<directory>/<language>/LC_MESSAGES/
/// arranzo.mo") are those `inEveryLanguage` speaks. `useLanguages` sets it too.
void knowLanguagesIn(const std::filesystem::path& directory);
/// `english` as `tr` gives it in English and in each language `knowLanguagesIn` found, each
/// text once: what a name Arranzo gave reads as, whichever language it was given in.
std::vector<std::string> inEveryLanguage(std::string_view english);

/// A count as the language in use writes it (its digits, its grouping): plain digits until
/// `useNumbers` says how.
std::string numberText(std::int64_t n);
template <std::integral Integer>
std::string numberText(Integer n) {
    return numberText(static_cast<std::int64_t>(n));
}
/// How counts are written from now on, in `trn` too; null for plain digits. Meant for the start.
void useNumbers(std::string (*format)(std::int64_t));

/// Fills "%1" … "%9" in `pattern` with `args`, in order; other text is kept as it is.
std::string formatText(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace gridmoor
