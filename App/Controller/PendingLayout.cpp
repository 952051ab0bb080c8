#include "Controller/PendingLayout.hpp"

#include <QString>

#include "Classifier/RuleClassifier.hpp"
#include "Localization/Text.hpp"
#include "Planner/LayoutEditor.hpp"
#include "Planner/PurposePlan.hpp"

namespace arranzo {

void PendingLayout::propose(gridmoor::IconState target, std::string origin) {
    remember();
    target_ = std::move(target);
    origin_ = std::move(origin);
    note_.reset();
    editCount_ = 0;
    movedByHand_.clear();
}

void PendingLayout::clear() {
    restore({});
    undoHistory_.clear();
    redoHistory_.clear();
}

bool PendingLayout::revert() {
    if (!target_) return false;
    remember();
    restore({});
    return true;
}

void PendingLayout::restore(State state) {
    target_ = std::move(state.target);
    origin_ = std::move(state.origin);
    note_ = std::move(state.note);
    editCount_ = state.editCount;
    movedByHand_ = std::move(state.movedByHand);
}

void PendingLayout::remember() {
    undoHistory_.push_back(state());
    redoHistory_.clear();
}

bool PendingLayout::undo() {
    if (undoHistory_.empty()) return false;
    redoHistory_.push_back(state());
    restore(std::move(undoHistory_.back()));
    undoHistory_.pop_back();
    return true;
}

bool PendingLayout::redo() {
    if (redoHistory_.empty()) return false;
    undoHistory_.push_back(state());
    restore(std::move(redoHistory_.back()));
    redoHistory_.pop_back();
    return true;
}

void PendingLayout::edited(gridmoor::IconState layout) {
    remember();
    target_ = std::move(layout);
    ++editCount_;
}

void PendingLayout::move(const std::string& bundleId, const gridmoor::DropTarget& target, const gridmoor::IconState& phoneLayout,
                         const gridmoor::HomeScreenGeometry& geometry) {
    edited(gridmoor::LayoutEditor::move(bundleId, target, base(phoneLayout), geometry));
    movedByHand_.insert(bundleId);
}

bool PendingLayout::renameFolder(const gridmoor::FolderPath& path, const std::string& name, const gridmoor::IconState& phoneLayout) {
    const gridmoor::IconState& layout = base(phoneLayout);
    const std::string trimmed = QString::fromStdString(name).trimmed().toStdString();
    if (trimmed.empty()) return false;
    if (path.list < 0 || path.list >= static_cast<std::int64_t>(layout.lists.size())) return false;
    const gridmoor::IconList& list = layout.lists[static_cast<std::size_t>(path.list)];
    if (path.slot < 0 || path.slot >= static_cast<std::int64_t>(list.size())) return false;
    const gridmoor::IconItem& item = list[static_cast<std::size_t>(path.slot)];
    // Only a folder can be renamed; counting an edit that changed nothing would mislead.
    if (!item.folder() || item.displayName() == trimmed) return false;
    edited(gridmoor::LayoutEditor::renameFolder(path, trimmed, layout));
    return true;
}

void PendingLayout::makeFolder(const std::string& dragged, const std::string& onto, const std::vector<gridmoor::GroupDefinition>& groups,
                               const gridmoor::IconState& phoneLayout) {
    const gridmoor::IconState& layout = base(phoneLayout);
    const gridmoor::Classification classes =
        gridmoor::RuleClassifier(gridmoor::RuleTables::bundled()).classify(gridmoor::movableApps(layout), groups);
    const std::string name = gridmoor::LayoutEditor::folderName(classes.group(dragged), classes.group(onto));
    edited(gridmoor::LayoutEditor::makeFolder(dragged, onto, name, layout));
    movedByHand_.insert(dragged);
    movedByHand_.insert(onto);
}

void PendingLayout::addApp(const gridmoor::IconItem& app, const gridmoor::DropTarget& target, const gridmoor::IconState& phoneLayout,
                           const gridmoor::HomeScreenGeometry& geometry) {
    edited(gridmoor::LayoutEditor::addApp(app, target, base(phoneLayout), geometry));
    movedByHand_.insert(app.app()->bundleId);
}

void PendingLayout::addAppOnto(const gridmoor::IconItem& app, const std::string& onto, const std::vector<gridmoor::GroupDefinition>& groups,
                               const gridmoor::IconState& phoneLayout) {
    const gridmoor::IconState& layout = base(phoneLayout);
    const std::string& id = app.app()->bundleId;
    std::vector<gridmoor::AppInfo> apps = gridmoor::movableApps(layout);
    apps.push_back(gridmoor::AppInfo{id, app.displayName().value_or(id), std::nullopt});
    const gridmoor::Classification classes = gridmoor::RuleClassifier(gridmoor::RuleTables::bundled()).classify(apps, groups);
    edited(gridmoor::LayoutEditor::addAppOnto(app, onto, gridmoor::LayoutEditor::folderName(classes.group(id), classes.group(onto)), layout));
    movedByHand_.insert(id);
    movedByHand_.insert(onto);
}

void PendingLayout::addPage(const gridmoor::IconState& phoneLayout, const gridmoor::HomeScreenGeometry& geometry) {
    edited(gridmoor::LayoutEditor::addPage(base(phoneLayout), geometry));
}

void PendingLayout::moveApps(const std::vector<std::string>& bundleIds, const gridmoor::DropTarget& target,
                             const gridmoor::IconState& phoneLayout, const gridmoor::HomeScreenGeometry& geometry) {
    edited(gridmoor::LayoutEditor::moveApps(bundleIds, target, base(phoneLayout), geometry));
    movedByHand_.insert(bundleIds.begin(), bundleIds.end());
}

bool PendingLayout::movePage(std::int64_t from, std::int64_t to, const gridmoor::IconState& phoneLayout) {
    gridmoor::IconState moved = gridmoor::LayoutEditor::movePage(from, to, base(phoneLayout));
    if (from == to) return false;
    edited(std::move(moved));
    return true;
}

void PendingLayout::deletePage(std::int64_t list, const gridmoor::IconState& phoneLayout) {
    edited(gridmoor::LayoutEditor::deletePage(list, base(phoneLayout)));
}

void PendingLayout::makeFolder(const std::vector<std::string>& bundleIds, const std::vector<gridmoor::GroupDefinition>& groups,
                               const gridmoor::IconState& phoneLayout, const gridmoor::HomeScreenGeometry& geometry) {
    const gridmoor::IconState& layout = base(phoneLayout);
    const gridmoor::Classification classes =
        gridmoor::RuleClassifier(gridmoor::RuleTables::bundled()).classify(gridmoor::movableApps(layout), groups);
    // Their shared group's name, else "Folder", as for two apps.
    std::optional<gridmoor::GroupID> shared = bundleIds.empty() ? std::nullopt : classes.group(bundleIds.front());
    for (const std::string& id : bundleIds) {
        if (classes.group(id) != shared) shared.reset();
    }
    edited(gridmoor::LayoutEditor::makeFolder(bundleIds, gridmoor::LayoutEditor::folderName(shared, shared), layout, geometry));
    movedByHand_.insert(bundleIds.begin(), bundleIds.end());
}

std::optional<PendingSummary> PendingLayout::summary(gridmoor::DeviceClass device) const {
    if (!target_) return std::nullopt;
    const std::string notApplied =
        device == gridmoor::DeviceClass::iPad ? gridmoor::tr("Not applied to your iPad yet.") : gridmoor::tr("Not applied to your iPhone yet.");
    if (!origin_) {
        return PendingSummary{gridmoor::trn("You edited the preview %n time.", "You edited the preview %n times.", static_cast<std::uint64_t>(editCount_)),
                              notApplied};
    }
    const std::string note = note_ ? *note_ + " · " : std::string();
    if (editCount_ < 1) return PendingSummary{*origin_, note + notApplied};
    return PendingSummary{*origin_, note + editsDescription(editCount_) + " · " + notApplied};
}

std::string PendingLayout::editsDescription(int count) {
    return gridmoor::trn("%n manual edit", "%n manual edits", static_cast<std::uint64_t>(count));
}

}  // namespace arranzo
