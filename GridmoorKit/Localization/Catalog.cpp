#include "Localization/Catalog.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace gridmoor {

// A parsed "plural=" expression: a tree evaluated for each number.
class Catalog::Rule {
public:
    /// None for an expression that is not the C subset gettext allows, or nests too deep.
    static std::shared_ptr<const Rule> parse(std::string_view text) {
        Parser parser{text};
        auto rule = std::make_shared<Rule>();
        const int root = parser.ternary(*rule, 0);
        parser.skipSpace();
        if (root < 0 || parser.at < text.size()) return nullptr;
        rule->root_ = root;
        return rule;
    }

    std::uint64_t evaluate(std::uint64_t n) const { return value(root_, n); }

private:
    struct Node {
        char op;  // 'k' a number, 'n' the number, '?' a choice, '!' and '_' (minus) of one, else of two
        std::uint64_t number = 0;
        int a = -1, b = -1, c = -1;
    };

    struct Parser {
        std::string_view text;
        std::size_t at = 0;
        static constexpr int deepest = 64;  // a hostile rule cannot run the stack out

        void skipSpace() {
            while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
        }
        bool take(std::string_view token) {
            skipSpace();
            if (text.substr(at, token.size()) != token) return false;
            at += token.size();
            return true;
        }
        int add(Rule& rule, Node node) {
            rule.nodes_.push_back(node);
            return static_cast<int>(rule.nodes_.size()) - 1;
        }
        int ternary(Rule& rule, int depth) {
            if (depth > deepest) return -1;
            const int condition = binary(rule, 0, depth);
            if (condition < 0 || !take("?")) return condition;
            const int yes = ternary(rule, depth + 1);
            if (yes < 0 || !take(":")) return -1;
            const int no = ternary(rule, depth + 1);
            return no < 0 ? -1 : add(rule, Node{'?', 0, condition, yes, no});
        }
        // The binary operators by level, loosest first; within a level, left to right.
        int binary(Rule& rule, int level, int depth) {
            static constexpr std::string_view levels[][4] = {
                {"||"}, {"&&"}, {"==", "!="}, {"<=", ">=", "<", ">"}, {"+", "-"}, {"*", "/", "%"}};
            if (level == static_cast<int>(std::size(levels))) return unary(rule, depth);
            int left = binary(rule, level + 1, depth);
            while (left >= 0) {
                char op = 0;
                for (const std::string_view token : levels[level]) {
                    if (token.empty()) continue;
                    // "<" must not take the start of "<=", nor "!=" be read as "!".
                    if (take(token)) {
                        op = token == "||" ? '|' : token == "&&" ? '&' : token == "==" ? '=' : token == "!=" ? 'x'
                           : token == "<=" ? 'l' : token == ">=" ? 'g' : token[0];
                        break;
                    }
                }
                if (!op) break;
                const int right = binary(rule, level + 1, depth);
                if (right < 0) return -1;
                left = add(rule, Node{op, 0, left, right, -1});
            }
            return left;
        }
        int unary(Rule& rule, int depth) {
            if (depth > deepest) return -1;
            skipSpace();
            if (at < text.size() && text[at] == '!' && text.substr(at, 2) != "!=") {
                ++at;
                const int operand = unary(rule, depth + 1);
                return operand < 0 ? -1 : add(rule, Node{'!', 0, operand, -1, -1});
            }
            if (take("-")) {
                const int operand = unary(rule, depth + 1);
                return operand < 0 ? -1 : add(rule, Node{'_', 0, operand, -1, -1});
            }
            if (take("(")) {
                const int inner = ternary(rule, depth + 1);
                return inner < 0 || !take(")") ? -1 : inner;
            }
            if (take("n")) return add(rule, Node{'n'});
            skipSpace();
            std::uint64_t number = 0;
            const std::size_t start = at;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 18) number = number * 10 + static_cast<std::uint64_t>(text[at++] - '0');
            return at == start ? -1 : add(rule, Node{'k', number});
        }
    };

    std::uint64_t value(int index, std::uint64_t n) const {
        const Node& node = nodes_[static_cast<std::size_t>(index)];
        const auto a = [&] { return value(node.a, n); };
        const auto b = [&] { return value(node.b, n); };
        switch (node.op) {
            case 'k': return node.number;
            case 'n': return n;
            case '?': return a() ? b() : value(node.c, n);
            case '!': return !a();
            case '_': return 0 - a();
            case '|': return a() || b();
            case '&': return a() && b();
            case '=': return a() == b();
            case 'x': return a() != b();
            case '<': return a() < b();
            case '>': return a() > b();
            case 'l': return a() <= b();
            case 'g': return a() >= b();
            case '+': return a() + b();
            case '-': return a() - b();
            case '*': return a() * b();
            case '/': {
                const std::uint64_t divisor = b();
                return divisor ? a() / divisor : 0;
            }
            case '%': {
                const std::uint64_t divisor = b();
                return divisor ? a() % divisor : 0;
            }
            default: return 0;
        }
    }

    std::vector<Node> nodes_;
    int root_ = -1;
};

namespace {

// The header's "Plural-Forms: nplurals=N; plural=EXPR;" as its two parts; none without one.
std::optional<std::pair<std::size_t, std::string_view>> pluralForms(std::string_view header) {
    const std::size_t line = header.find("Plural-Forms:");
    if (line == std::string_view::npos) return std::nullopt;
    std::string_view rest = header.substr(line);
    rest = rest.substr(0, rest.find('\n'));
    const std::size_t count = rest.find("nplurals=");
    const std::size_t rule = rest.find("plural=", count == std::string_view::npos ? 0 : count + 9);
    if (count == std::string_view::npos || rule == std::string_view::npos) return std::nullopt;
    const std::size_t forms = std::strtoul(std::string(rest.substr(count + 9, 3)).c_str(), nullptr, 10);
    std::string_view expression = rest.substr(rule + 7);
    expression = expression.substr(0, expression.find(';'));
    return std::pair{forms, expression};
}

// The parts of `text` between NULs.
std::vector<std::string> splitAtNul(std::string_view text) {
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
        const std::size_t nul = text.find('\0', from);
        parts.emplace_back(text.substr(from, nul == std::string_view::npos ? std::string_view::npos : nul - from));
        if (nul == std::string_view::npos) return parts;
        from = nul + 1;
    }
}

}  // namespace

std::optional<Catalog> Catalog::read(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 28) return std::nullopt;
    const auto raw = [&](std::size_t at) {
        return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
               std::uint32_t{bytes[at + 3]} << 24;
    };
    const std::uint32_t magic = raw(0);
    if (magic != 0x950412deu && magic != 0xde120495u) return std::nullopt;
    const bool swapped = magic == 0xde120495u;
    const auto word = [&](std::size_t at) -> std::optional<std::uint32_t> {
        if (at > bytes.size() || bytes.size() - at < 4) return std::nullopt;
        const std::uint32_t v = raw(at);
        return swapped ? (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24) : v;
    };
    const std::uint32_t count = *word(8), originals = *word(12), translations = *word(16);
    if (count > bytes.size() / 16) return std::nullopt;
    // A string of the table at `table`, entry `i`: its length and offset, inside the bytes.
    const auto string = [&](std::uint32_t table, std::uint32_t i) -> std::optional<std::string_view> {
        const auto length = word(std::size_t{table} + std::size_t{i} * 8), offset = word(std::size_t{table} + std::size_t{i} * 8 + 4);
        if (!length || !offset || *offset > bytes.size() || bytes.size() - *offset < *length) return std::nullopt;
        return std::string_view(reinterpret_cast<const char*>(bytes.data()) + *offset, *length);
    };
    Catalog catalog;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto english = string(originals, i);
        const auto translated = string(translations, i);
        if (!english || !translated) return std::nullopt;
        if (english->empty()) {
            if (const auto forms = pluralForms(*translated)) {
                auto rule = Rule::parse(forms->second);
                if (!rule || forms->first == 0 || forms->first > 6) return std::nullopt;
                catalog.rule_ = std::move(rule);
                catalog.forms_ = forms->first;
            }
            continue;
        }
        // "singular\0plural" for a text with a number: found by its singular.
        const std::size_t nul = english->find('\0');
        std::string singular(english->substr(0, nul));
        if (nul != std::string_view::npos) catalog.plurals_.insert_or_assign(singular, std::string(english->substr(nul + 1)));
        catalog.texts_.insert_or_assign(std::move(singular), splitAtNul(*translated));
    }
    return catalog;
}

std::optional<Catalog> Catalog::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return read(bytes);
}

const std::string* Catalog::find(std::string_view english) const {
    const auto found = texts_.find(std::string(english));
    if (found == texts_.end() || found->second.empty() || found->second.front().empty()) return nullptr;
    return &found->second.front();
}

std::size_t Catalog::formFor(std::uint64_t n) const {
    if (!rule_) return n == 1 ? 0 : 1;  // gettext's rule when a catalogue gives none
    return static_cast<std::size_t>(rule_->evaluate(n));
}

const std::string* Catalog::find(std::string_view singular, std::uint64_t n) const {
    const auto found = texts_.find(std::string(singular));
    if (found == texts_.end()) return nullptr;
    const std::size_t form = formFor(n);
    if (form >= found->second.size() || form >= forms_ || found->second[form].empty()) return nullptr;
    return &found->second[form];
}

std::vector<std::string> desktopLanguages(const std::function<std::optional<std::string>(const char*)>& get) {
    const auto variable = [&](const char* name) -> std::string {
        if (get) return get(name).value_or("");
        const char* value = std::getenv(name);
        return value ? value : "";
    };
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (locale = variable(name); !locale.empty()) break;
    }
    std::vector<std::string> wanted;
    // As gettext: LANGUAGE is a list of preferences, heeded unless the locale is the plain one.
    if (locale != "C" && locale != "POSIX" && !locale.starts_with("C.")) {
        const std::string list = variable("LANGUAGE");
        for (std::size_t from = 0; from <= list.size();) {
            const std::size_t colon = std::min(list.find(':', from), list.size());
            if (colon > from) wanted.push_back(list.substr(from, colon - from));
            from = colon + 1;
        }
    }
    if (!locale.empty()) wanted.push_back(locale);
    std::vector<std::string> languages;
    const auto add = [&languages](const std::string& language) {
        if (!language.empty() && std::find(languages.begin(), languages.end(), language) == languages.end()) languages.push_back(language);
    };
    for (std::string language : wanted) {
        language = language.substr(0, language.find_first_of(".@"));
        if (language == "C" || language == "POSIX") continue;
        add(language);
        add(language.substr(0, language.find('_')));
    }
    return languages;
}

}  // namespace gridmoor
