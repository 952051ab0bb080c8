// The pending layout's changes from the window: proposals, Revert, Undo and Redo, the edits the
// preview asks for with the message of a refused one, and the App Library's apps.

#include "Controller/EditController.hpp"

#include <algorithm>
#include <unordered_set>

#include "Controller/WindowController.hpp"
#include "LayoutModel/Walk.hpp"
#include "Planner/Find.hpp"
#include "Planner/LayoutEditor.hpp"
#include "DeviceKit/DeviceTransport.hpp"
#include "Safety/Backup.hpp"

namespace arranzo {


namespace {

// How long a refused edit's message stays in the status line.
constexpr auto editMessageDuration = std::chrono::seconds(3);

}  // namespace

EditController::EditController(ControllerContext& context, WindowController& window)
    : context_(context), window_(window), self_(std::make_shared<EditController*>(this)) {}

EditController::~EditController() { editMessageTimer_.cancel(); }

const gridmoor::HomeScreenGeometry& EditController::geometry() const { return window_.connection().geometry(); }

std::optional<PendingSummary> EditController::pendingSummary() const { return pending_.summary(geometry().device); }

bool EditController::canUndo() const { return window_.canAct() && pending_.hasUndo(); }

bool EditController::canRedo() const { return window_.canAct() && pending_.hasRedo(); }

void EditController::setPendingNote(std::string note) { pending_.setNote(std::move(note)); }

void EditController::setPending(gridmoor::IconState target, std::string origin) {
    pending_.propose(std::move(target), std::move(origin));
    emit changed();
}

void EditController::clearPending() {
    pending_.clear();
    emit changed();
}

void EditController::revert() {
    if (!window_.canAct()) return;
    if (pending_.revert()) emit changed();
}

void EditController::undo() {
    if (!canUndo()) return;
    pending_.undo();
    emit changed();
}

void EditController::redo() {
    if (!canRedo()) return;
    pending_.redo();
    emit changed();
}

bool EditController::moveApp(const std::string& bundleId, const gridmoor::DropTarget& target) {
    return edit([&](const gridmoor::IconState& phone) { pending_.move(bundleId, target, phone, geometry()); });
}

void EditController::renameFolder(const gridmoor::FolderPath& path, const std::string& name) {
    const gridmoor::IconState* phone = window_.connection().phoneLayout();
    if (!phone && !pending_.target()) return;
    if (pending_.renameFolder(path, name, phone ? *phone : *pending_.target())) emit changed();
}

bool EditController::makeFolder(const std::string& dragged, const std::string& onto) {
    return edit([&](const gridmoor::IconState& phone) { pending_.makeFolder(dragged, onto, context_.groups, phone); });
}

bool EditController::addPage() {
    return edit([&](const gridmoor::IconState& phone) { pending_.addPage(phone, geometry()); });
}

bool EditController::moveApps(const std::vector<std::string>& bundleIds, const gridmoor::DropTarget& target) {
    return edit([&](const gridmoor::IconState& phone) { pending_.moveApps(bundleIds, target, phone, geometry()); });
}

bool EditController::movePage(std::int64_t from, std::int64_t to) {
    bool moved = false;
    return edit([&](const gridmoor::IconState& phone) { moved = pending_.movePage(from, to, phone); }) && moved;
}

bool EditController::deletePage(std::int64_t list) {
    return edit([&](const gridmoor::IconState& phone) { pending_.deletePage(list, phone); });
}

bool EditController::makeFolder(const std::vector<std::string>& bundleIds) {
    return edit([&](const gridmoor::IconState& phone) { pending_.makeFolder(bundleIds, context_.groups, phone, geometry()); });
}

std::unordered_map<std::string, std::string> EditController::fixedReasons(const gridmoor::IconState& layout) {
    std::unordered_map<std::string, std::string> reasons;
    for (const auto& [id, reason] : gridmoor::LayoutEditor::fixedReasons(layout)) reasons.emplace(id, reason.description());
    return reasons;
}

std::vector<gridmoor::FindMatch> EditController::findApps(const gridmoor::IconState& layout, const std::string& query) {
    return gridmoor::findApps(layout, query);
}

bool EditController::edit(const std::function<void(const gridmoor::IconState& phoneLayout)>& change) {
    const gridmoor::IconState* phone = window_.connection().phoneLayout();
    if (!phone && !pending_.target()) return false;  // nothing shown to edit
    try {
        // With a pending target the edit starts from it, and the phone's layout is not needed.
        change(phone ? *phone : *pending_.target());
        emit changed();
        return true;
    } catch (...) {
        showEditMessage(describe(std::current_exception()));
        return false;
    }
}

void EditController::showEditMessage(std::string text) {
    const int token = ++editMessageToken_;
    editMessage_ = std::move(text);
    emit changed();
    editMessageTimer_ = context_.scheduler.after(editMessageDuration, [self = std::weak_ptr(self_), token] {
        const auto alive = self.lock();
        if (!alive) return;
        EditController& model = **alive;
        if (model.editMessageToken_ != token) return;  // a newer message has the line now
        model.editMessage_.reset();
        emit model.changed();
    });
}

std::vector<gridmoor::InstalledApp> EditController::libraryApps() const {
    std::vector<gridmoor::InstalledApp> library;
    const gridmoor::IconState* shown = pending_.target() ? &*pending_.target() : window_.connection().phoneLayout();
    if (!window_.connection().installedApps() || !shown) return library;
    std::unordered_set<std::string> placed;
    gridmoor::forEachBundleId(shown->lists, [&](const std::string& id) { placed.insert(id); });
    for (const gridmoor::InstalledApp& app : *window_.connection().installedApps()) {
        if (!placed.contains(app.bundleId)) library.push_back(app);
    }
    const auto order = collatedNameOrder();
    std::stable_sort(library.begin(), library.end(),
                     [&](const gridmoor::InstalledApp& a, const gridmoor::InstalledApp& b) { return order(a.name, b.name) < 0; });
    return library;
}

std::optional<gridmoor::IconItem> EditController::libraryItem(const std::string& bundleId) const {
    if (!window_.connection().installedApps()) return std::nullopt;
    for (const gridmoor::InstalledApp& app : *window_.connection().installedApps()) {
        if (app.bundleId == bundleId) return gridmoor::LayoutEditor::libraryApp(app.bundleId, app.name, app.version);
    }
    return std::nullopt;
}

bool EditController::addFromLibrary(const std::string& bundleId, const gridmoor::DropTarget& target) {
    const auto item = libraryItem(bundleId);
    if (!item) return false;
    return edit([&](const gridmoor::IconState& phone) { pending_.addApp(*item, target, phone, geometry()); });
}

bool EditController::addFromLibraryOnto(const std::string& bundleId, const std::string& onto) {
    const auto item = libraryItem(bundleId);
    if (!item) return false;
    return edit([&](const gridmoor::IconState& phone) { pending_.addAppOnto(*item, onto, context_.groups, phone); });
}

}  // namespace arranzo
