// The App Library: the apps the phone has installed that the shown layout holds on no page,
// read from the phone after each layout, and brought onto the Home Screen by a drag.

#include <algorithm>
#include <unordered_set>

#include "Controller/ConnectionModel.hpp"
#include "LayoutModel/Walk.hpp"

namespace arranzo {

void ConnectionModel::readInstalledApps() {
    if (!session_) return;
    readingInstalledApps_ = true;
    // Not `busy`: the preview is usable while the list comes, and the session takes one call
    // at a time by itself.
    scheduler_.background<std::vector<gridmoor::InstalledApp>>(
        [session = session_] { return session->installedApps(); },
        [self = std::weak_ptr(self_), session = session_](Scheduler::Outcome<std::vector<gridmoor::InstalledApp>> outcome) {
            const auto alive = self.lock();
            if (!alive) return;
            ConnectionModel& model = **alive;
            if (model.session_ != session) return;  // another phone, or none, by now
            model.readingInstalledApps_ = false;
            try {
                model.installedApps_ = std::move(outcome).get();
                model.installedAppsFailure_.reset();
                model.loadIcons();
            } catch (...) {
                model.installedAppsFailure_ = failure(std::current_exception()).first;
            }
            emit model.changed();
        });
}

void ConnectionModel::loadIcons() {
    if (!collaborators_.icons || !session_ || !phoneLayout()) return;
    // One load for the layout's icons and the App Library's: a new load cancels the last.
    std::vector<std::string> ids = phoneLayout()->allBundleIds();
    if (installedApps_) {
        for (const gridmoor::InstalledApp& app : *installedApps_) ids.push_back(app.bundleId);
    }
    collaborators_.icons->load(ids, gridmoor::IconCache::fetchFrom(session_));
}

std::vector<gridmoor::InstalledApp> ConnectionModel::libraryApps() const {
    std::vector<gridmoor::InstalledApp> library;
    const gridmoor::IconState* shown = pending_.target() ? &*pending_.target() : phoneLayout();
    if (!installedApps_ || !shown) return library;
    std::unordered_set<std::string> placed;
    gridmoor::forEachBundleId(shown->lists, [&](const std::string& id) { placed.insert(id); });
    for (const gridmoor::InstalledApp& app : *installedApps_) {
        if (!placed.contains(app.bundleId)) library.push_back(app);
    }
    const gridmoor::NameOrder order = collatedNameOrder();
    std::stable_sort(library.begin(), library.end(),
                     [&](const gridmoor::InstalledApp& a, const gridmoor::InstalledApp& b) { return order(a.name, b.name) < 0; });
    return library;
}

std::optional<gridmoor::IconItem> ConnectionModel::libraryItem(const std::string& bundleId) const {
    if (!installedApps_) return std::nullopt;
    for (const gridmoor::InstalledApp& app : *installedApps_) {
        if (app.bundleId == bundleId) return gridmoor::LayoutEditor::libraryApp(app.bundleId, app.name, app.version);
    }
    return std::nullopt;
}

bool ConnectionModel::addFromLibrary(const std::string& bundleId, const gridmoor::DropTarget& target) {
    const auto item = libraryItem(bundleId);
    if (!item) return false;
    return edit([&](const gridmoor::IconState& phone) { pending_.addApp(*item, target, phone, geometry_); });
}

bool ConnectionModel::addFromLibraryOnto(const std::string& bundleId, const std::string& onto) {
    const auto item = libraryItem(bundleId);
    if (!item) return false;
    return edit([&](const gridmoor::IconState& phone) { pending_.addAppOnto(*item, onto, groups_, phone); });
}

}  // namespace arranzo
