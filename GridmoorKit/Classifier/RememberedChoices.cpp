#include "Classifier/RememberedChoices.hpp"

#include <nlohmann/json.hpp>

#include "AppFolders/AppFolders.hpp"
#include "Files/Files.hpp"

namespace gridmoor {

namespace {

using Json = nlohmann::json;

constexpr const char* format = "arranzo-choices";
// A hand-made choice per app: far below this for any phone, so that a runaway file is refused.
constexpr std::size_t maxFileBytes = std::size_t{4} << 20;

// The choices of a file's text; none when it is not the file's shape.
std::optional<RememberedChoices> parse(const Bytes& bytes) {
    const Json json = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!json.is_object() || json.value("format", "") != format || !json.contains("choices") || !json["choices"].is_object()) {
        return std::nullopt;
    }
    RememberedChoices choices;
    for (const auto& [id, value] : json["choices"].items()) {
        if (id.empty() || !value.is_object()) return std::nullopt;
        RememberedChoice choice;
        if (const auto group = value.find("group"); group != value.end() && group->is_string() && !group->get<std::string>().empty()) {
            choice.group = GroupID(group->get<std::string>());
        } else if (const auto folder = value.find("folder"); folder != value.end() && folder->is_string() &&
                                                             !folder->get<std::string>().empty()) {
            choice.folder = folder->get<std::string>();
        } else {
            return std::nullopt;
        }
        choices.emplace(id, std::move(choice));
    }
    return choices;
}

}  // namespace

std::filesystem::path ChoicesFile::defaultPath() { return AppFolders::applicationSupport() / "choices.json"; }

ChoicesFile::Loaded ChoicesFile::load() const {
    std::error_code error;
    if (!std::filesystem::exists(path_, error) && !error) return {};
    try {
        if (auto choices = parse(readFile(path_.string(), maxFileBytes))) return {std::move(*choices), false};
    } catch (const FileError&) {  // unreadable: set aside as damaged
    }
    std::filesystem::path aside = path_;
    aside += ".damaged";
    std::filesystem::rename(path_, aside, error);
    return {{}, true};
}

void ChoicesFile::save(const RememberedChoices& choices) const {
    Json entries = Json::object();
    for (const auto& [id, choice] : choices) {
        entries[id] = choice.group ? Json{{"group", choice.group->rawValue()}} : Json{{"folder", choice.folder}};
    }
    const std::string text = Json{{"format", format}, {"version", 1}, {"choices", entries}}.dump(2) + "\n";
    std::error_code error;
    std::filesystem::create_directories(path_.parent_path(), error);
    writeFileAtomically(path_.string(), Bytes(text.begin(), text.end()));
}

}  // namespace gridmoor
