#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gridmoor {

/// One language's translations, read from a compiled gettext catalogue (a ".mo" file, as
/// `msgfmt` writes it): each English text with its translation, or for a text with a number
/// its translated forms, chosen by the catalogue's own plural rule. Read whole and checked:
/// a catalogue that is damaged anywhere is not used at all.
class Catalog {
public:
    /// None for bytes that are no whole catalogue, or whose plural rule cannot be read.
    static std::optional<Catalog> read(std::span<const std::uint8_t> bytes);
    /// The same from a file; none when it cannot be read.
    static std::optional<Catalog> load(const std::filesystem::path& file);

    /// The translation of `english`; none when the catalogue has none (or an empty one).
    const std::string* find(std::string_view english) const;
    /// The form of the translation of `singular`/`plural` for `n`; none when it has none.
    const std::string* find(std::string_view singular, std::uint64_t n) const;
    /// Which of the language's forms `n` takes (0 for a catalogue without a rule: one form).
    std::size_t formFor(std::uint64_t n) const;
    std::size_t size() const { return texts_.size(); }
    /// Every English text (a plural text by its singular) with its translated forms.
    const std::unordered_map<std::string, std::vector<std::string>>& texts() const { return texts_; }
    /// The English plural of a text with a number, by its singular; none for other texts.
    const std::string* pluralOf(const std::string& singular) const {
        const auto found = plurals_.find(singular);
        return found == plurals_.end() ? nullptr : &found->second;
    }

    /// An expression of the catalogue's "Plural-Forms" rule, in the C the rule is written in.
    class Rule;

private:
    std::unordered_map<std::string, std::vector<std::string>> texts_;  // English (singular) → forms
    std::unordered_map<std::string, std::string> plurals_;              // English singular → plural
    std::shared_ptr<const Rule> rule_;
    std::size_t forms_ = 2;
};

/// The languages the desktop asks for, most wanted first, as gettext reads them: the list in
/// LANGUAGE (unless the locale is "C" or "POSIX"), then the first of LC_ALL, LC_MESSAGES and
/// LANG that is set. Each "ll_CC" (its encoding and modifier dropped) is followed by "ll".
/// `get` reads a variable (none: unset); by default, the process's environment.
std::vector<std::string> desktopLanguages(const std::function<std::optional<std::string>(const char*)>& get = {});

}  // namespace gridmoor
