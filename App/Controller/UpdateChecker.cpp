#include "Controller/UpdateChecker.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sstream>
#include <vector>

namespace arranzo {

namespace {

// Where the project publishes its releases; the one place this address is written.
constexpr const char* defaultFeed = "https://updates.arranzo.app/linux/feed.json";

std::vector<long> parts(const std::string& version) {
    std::vector<long> numbers;
    std::stringstream in(version);
    std::string piece;
    while (std::getline(in, piece, '.')) numbers.push_back(std::strtol(piece.c_str(), nullptr, 10));
    return numbers;
}

}  // namespace

std::string UpdateChecker::feedURL() {
    const char* value = std::getenv("ARRANZO_UPDATE_FEED_URL");
    return value && *value ? value : defaultFeed;
}

std::optional<Release> UpdateChecker::parseFeed(const std::string& body) {
    const nlohmann::json feed = nlohmann::json::parse(body, nullptr, false);
    if (!feed.is_object()) return std::nullopt;
    // Not named "text": the extraction of the texts to translate would take the keys for texts.
    const auto field = [&](const char* key) -> std::optional<std::string> {
        const auto found = feed.find(key);
        if (found == feed.end() || !found->is_string()) return std::nullopt;
        return found->get<std::string>();
    };
    const auto version = field("version"), url = field("url");
    if (!version || version->empty() || !url) return std::nullopt;
    // The page is opened in the user's browser: only a web page, never a file or a program.
    if (url->rfind("https://", 0) != 0) return std::nullopt;
    return Release{*version, field("notes").value_or(""), *url};
}

bool UpdateChecker::isNewer(const std::string& candidate, const std::string& current) {
    std::vector<long> a = parts(candidate), b = parts(current);
    const std::size_t size = std::max(a.size(), b.size());
    a.resize(size);
    b.resize(size);
    return a > b;
}

UpdateChecker::UpdateChecker(std::shared_ptr<gridmoor::HTTPFetching> fetcher, Scheduler& scheduler, std::string currentVersion,
                             bool enabled, QObject* parent)
    : QObject(parent),
      fetcher_(std::move(fetcher)),
      scheduler_(scheduler),
      currentVersion_(std::move(currentVersion)),
      enabled_(enabled),
      self_(std::make_shared<UpdateChecker*>(this)) {}

void UpdateChecker::check(std::function<void(const UpdateAnswer&)> answer) {
    if (!canCheck()) return;
    checking_ = true;
    emit changed();
    scheduler_.background<std::string>(
        [fetcher = fetcher_, url = feedURL()] {
            const gridmoor::Bytes body = fetcher->data(url);
            return std::string(body.begin(), body.end());
        },
        [self = std::weak_ptr(self_), answer = std::move(answer), current = currentVersion_](Scheduler::Outcome<std::string> outcome) {
            UpdateAnswer result{UpdateAnswer::UpToDate{}};
            try {
                const std::optional<Release> release = parseFeed(std::move(outcome).get());
                if (!release) {
                    result.value = UpdateAnswer::Failed{"the update feed is not what it should be"};
                } else if (isNewer(release->version, current)) {
                    result.value = UpdateAnswer::Newer{*release};
                }
            } catch (const std::exception& e) {
                result.value = UpdateAnswer::Failed{e.what()};
            }
            if (const auto alive = self.lock()) {
                (*alive)->checking_ = false;
                emit (*alive)->changed();
                answer(result);
            }
        });
}

}  // namespace arranzo
