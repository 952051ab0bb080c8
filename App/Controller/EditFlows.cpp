// The controller's changes of the pending layout from the window: proposals, Revert, Undo and
// Redo, and the edits the preview asks for, with the message of a refused one.

#include "Controller/ConnectionModel.hpp"

namespace arranzo {

namespace {

// How long a refused edit's message stays in the status line.
constexpr auto editMessageDuration = std::chrono::seconds(3);

}  // namespace

void ConnectionModel::setPending(gridmoor::IconState target, std::string origin) {
    pending_.propose(std::move(target), std::move(origin));
    emit changed();
}

void ConnectionModel::clearPending() {
    pending_.clear();
    emit changed();
}

void ConnectionModel::revert() {
    if (!canAct()) return;
    if (pending_.revert()) emit changed();
}

void ConnectionModel::undo() {
    if (!canUndo()) return;
    pending_.undo();
    emit changed();
}

void ConnectionModel::redo() {
    if (!canRedo()) return;
    pending_.redo();
    emit changed();
}

const gridmoor::IconState* ConnectionModel::phoneLayout() const {
    if (phase_.kind == Phase::Case::ready && phase_.snapshot) return &phase_.snapshot->layout;
    return nullptr;
}

bool ConnectionModel::moveApp(const std::string& bundleId, const gridmoor::DropTarget& target) {
    return edit([&](const gridmoor::IconState& phone) { pending_.move(bundleId, target, phone, geometry_); });
}

void ConnectionModel::renameFolder(const gridmoor::FolderPath& path, const std::string& name) {
    const gridmoor::IconState* phone = phoneLayout();
    if (!phone && !pending_.target()) return;
    if (pending_.renameFolder(path, name, phone ? *phone : *pending_.target())) emit changed();
}

bool ConnectionModel::makeFolder(const std::string& dragged, const std::string& onto) {
    return edit([&](const gridmoor::IconState& phone) { pending_.makeFolder(dragged, onto, groups_, phone); });
}

bool ConnectionModel::addPage() {
    return edit([&](const gridmoor::IconState& phone) { pending_.addPage(phone, geometry_); });
}

bool ConnectionModel::moveApps(const std::vector<std::string>& bundleIds, const gridmoor::DropTarget& target) {
    return edit([&](const gridmoor::IconState& phone) { pending_.moveApps(bundleIds, target, phone, geometry_); });
}

bool ConnectionModel::movePage(std::int64_t from, std::int64_t to) {
    bool moved = false;
    return edit([&](const gridmoor::IconState& phone) { moved = pending_.movePage(from, to, phone); }) && moved;
}

bool ConnectionModel::deletePage(std::int64_t list) {
    return edit([&](const gridmoor::IconState& phone) { pending_.deletePage(list, phone); });
}

bool ConnectionModel::makeFolder(const std::vector<std::string>& bundleIds) {
    return edit([&](const gridmoor::IconState& phone) { pending_.makeFolder(bundleIds, groups_, phone, geometry_); });
}

std::unordered_map<std::string, std::string> ConnectionModel::fixedReasons(const gridmoor::IconState& layout) {
    std::unordered_map<std::string, std::string> reasons;
    for (const auto& [id, reason] : gridmoor::LayoutEditor::fixedReasons(layout)) reasons.emplace(id, reason.description());
    return reasons;
}

std::vector<gridmoor::FindMatch> ConnectionModel::findApps(const gridmoor::IconState& layout, const std::string& query) {
    return gridmoor::findApps(layout, query);
}

bool ConnectionModel::edit(const std::function<void(const gridmoor::IconState& phoneLayout)>& change) {
    const gridmoor::IconState* phone = phoneLayout();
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

void ConnectionModel::showEditMessage(std::string text) {
    const int token = ++editMessageToken_;
    editMessage_ = std::move(text);
    emit changed();
    editMessageTimer_ = scheduler_.after(editMessageDuration, [self = std::weak_ptr(self_), token] {
        const auto alive = self.lock();
        if (!alive) return;
        ConnectionModel& model = **alive;
        if (model.editMessageToken_ != token) return;  // a newer message has the line now
        model.editMessage_.reset();
        emit model.changed();
    });
}

}  // namespace arranzo
