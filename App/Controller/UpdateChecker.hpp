#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "AppCatalog/HTTPFetching.hpp"
#include "Controller/Scheduler.hpp"

namespace arranzo {

/// What the update feed says of the newest release.
struct Release {
    std::string version;
    std::string notes;
    std::string downloadPage;  // https only
};

/// The answer to "Check for Updates…": up to date, a newer release, or why the feed could not
/// be read.
struct UpdateAnswer {
    struct UpToDate {};
    struct Newer {
        Release release;
    };
    struct Failed {
        std::string reason;
    };
    std::variant<UpToDate, Newer, Failed> value;
};

/// Checks for a newer release when the user asks, and only then: it reads a small JSON feed
/// ({"version": "1.2.0", "notes": "…", "url": "https://…"}) over HTTPS. Never in a fixture launch.
class UpdateChecker : public QObject {
    Q_OBJECT

public:
    /// The feed's address: ARRANZO_UPDATE_FEED_URL when set, else the project's own.
    static std::string feedURL();
    /// The release described by a feed, or none when it is not one (a missing field, a
    /// download page that is not https).
    static std::optional<Release> parseFeed(const std::string& body);
    /// Whether `candidate` is a later version than `current` ("1.10.0" after "1.9.2").
    static bool isNewer(const std::string& candidate, const std::string& current);

    UpdateChecker(std::shared_ptr<gridmoor::HTTPFetching> fetcher, Scheduler& scheduler, std::string currentVersion, bool enabled,
                  QObject* parent = nullptr);

    /// A check can start now: enabled, and none running.
    bool canCheck() const { return enabled_ && !checking_; }
    /// Reads the feed on a worker and answers on the UI thread.
    void check(std::function<void(const UpdateAnswer&)> answer);

signals:
    void changed();

private:
    std::shared_ptr<gridmoor::HTTPFetching> fetcher_;
    Scheduler& scheduler_;
    std::string currentVersion_;
    bool enabled_;
    bool checking_ = false;
    std::shared_ptr<UpdateChecker*> self_;
};

}  // namespace arranzo
