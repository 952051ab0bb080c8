#include "Safety/LayoutApplier.hpp"

#include <unordered_set>

#include "Planner/Composer.hpp"

namespace gridmoor {

namespace {

std::string describe(const std::vector<PreflightViolation>& violations) {
    std::string text = "preflightFailed(";
    for (std::size_t i = 0; i < violations.size(); ++i) text += (i ? "; " : "") + violations[i].message();
    return text + ")";
}

}  // namespace

ApplyError::ApplyError(std::vector<PreflightViolation> violations)
    : violations_(std::move(violations)), description_(describe(violations_)) {}

ApplyReport LayoutApplier::write(const IconState& current, const IconState& target, std::optional<Backup> backup) {
    auto violations = WritePreflight::check(current, target);
    if (!violations.empty()) throw ApplyError(std::move(violations));
    session_->writeIconState(target.serialize(), formatVersion);
    IconState actual = IconState::parse(session_->readIconState(formatVersion));
    LayoutDiff diff(target, actual);
    return ApplyReport{std::move(backup), target, std::move(actual), std::move(diff)};
}

ApplyReport LayoutApplier::apply(const IconState& target, bool backingUp) {
    const Bytes bytes = session_->readIconState(formatVersion);
    const IconState original = IconState::parse(bytes);
    std::optional<Backup> backup;
    if (backingUp) backup = backups_.save(bytes, std::chrono::system_clock::now());
    return write(original, target, std::move(backup));
}

ApplyReport LayoutApplier::restore(const Backup& from, bool backingUp) {
    IconState target = IconState::parse(backups_.load(from));
    const Bytes bytes = session_->readIconState(formatVersion);
    const IconState current = IconState::parse(bytes);

    const std::vector<std::string> restoredIds = target.allBundleIds();
    const std::unordered_set<std::string> known(restoredIds.begin(), restoredIds.end());
    std::vector<std::string> gained;
    std::unordered_set<std::string> seen;
    for (const std::string& id : current.allBundleIds()) {
        if (!known.contains(id) && seen.insert(id).second) gained.push_back(id);
    }
    if (!gained.empty()) {
        Composer composer;
        composer.archiveName = archiveName_;
        target.lists.push_back({composer.archiveFolder(gained, current)});
    }

    std::optional<Backup> backup;
    if (backingUp) backup = backups_.save(bytes, std::chrono::system_clock::now());
    return write(current, target, std::move(backup));
}

}  // namespace gridmoor
