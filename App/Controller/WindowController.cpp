/*
 * Gathers six feature controllers around one shared context, which is built first and handed to
 * each by reference. Their `changed` signals all come out again as the window's own, so a view
 * needs one connection only. From the cards the features hold open and the shared flags it works
 * out which card covers the screen and whether a command may start.
 */
#include "Controller/WindowController.hpp"

namespace arranzo {

WindowController::WindowController(Collaborators collaborators, Scheduler& scheduler, std::chrono::steady_clock::duration pollInterval,
                                 QObject* parent)
    : QObject(parent),
      context_{std::move(collaborators), scheduler, pollInterval, gridmoor::GroupDefinition::defaults(), nullptr, false, std::nullopt, false},
      connection_(context_, *this),
      editor_(context_, *this),
      organizer_(context_, *this),
      writer_(context_, *this),
      copier_(context_, *this),
      demo_(context_, *this) {
    // The views listen to the window's controller; each feature's change is the window's.
    const auto relay = [this](auto* feature) {
        QObject::connect(feature, &std::remove_pointer_t<decltype(feature)>::changed, this, &WindowController::changed);
    };
    relay(&connection_);
    relay(&editor_);
    relay(&organizer_);
    relay(&writer_);
    relay(&copier_);
    relay(&demo_);
}

WindowController::~WindowController() = default;

bool WindowController::writing() const {
    return context_.activity &&
           (context_.activity->kind == Activity::Case::applying || context_.activity->kind == Activity::Case::restoring);
}

// One-way: only the first call has an effect and signals, and from then on `canAct` stays false.
void WindowController::setQuitting() {
    if (context_.quitting) return;
    context_.quitting = true;
    emit changed();
}

std::optional<Modal> WindowController::modal() const {
    // The order decides which card wins when several are open. A failed move to the Trash leaves
    // the backups' list open under its result, so the result shows first and the list comes back
    // once it is closed.
    if (const auto& failure = connection_.migrationFailure()) return Modal{Modal::Case::migrationFailure, *failure, {}};
    if (writer_.outcome()) return Modal{Modal::Case::outcome, {}, {}};
    if (const auto& backup = writer_.restoreCandidate()) return Modal{Modal::Case::confirmRestore, {}, backup};
    if (const auto& backup = writer_.trashCandidate()) return Modal{Modal::Case::confirmTrash, {}, backup};
    if (writer_.confirmingApply()) return Modal{Modal::Case::confirmApply, {}, {}};
    if (writer_.showingBackups()) return Modal{Modal::Case::backups, {}, {}};
    if (organizer_.askingStoreLookup()) return Modal{Modal::Case::storeLookupQuestion, {}, {}};
    if (const auto& count = organizer_.forgettingChoices()) return Modal{Modal::Case::forgetChoices, {}, {}, *count};
    if (copier_.copyTargets()) return Modal{Modal::Case::copyToPhones, {}, {}};
    if (copier_.copyResults()) return Modal{Modal::Case::copyResult, {}, {}};
    if (demo_.realPhoneOffer()) return Modal{Modal::Case::switchToPhone, {}, {}};
    return std::nullopt;
}

bool WindowController::canAct() const {
    return connection_.phase().kind == Phase::Case::ready && !context_.busy && !modal() && !context_.quitting;
}

// `busy` is left alone, since a write still running clears it when it delivers. Nothing is emitted
// directly here either.
void WindowController::reset() {
    connection_.reset();
    editor_.clearPending();
    context_.activity.reset();
    writer_.reset();
    organizer_.dismissStoreLookupQuestion();
    organizer_.dismissForgetChoices();
    copier_.dismissCopy();
}

}  // namespace arranzo
