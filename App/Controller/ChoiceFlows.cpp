// The controller's remembered choices: what an applied layout teaches from the apps moved by
// hand, and forgetting it all after the user confirms.

#include <QDebug>

#include "Classifier/RuleClassifier.hpp"
#include "Controller/ConnectionModel.hpp"
#include "Localization/Text.hpp"
#include "Planner/UserFolders.hpp"

namespace arranzo {

std::function<void(const gridmoor::IconState& written)> ConnectionModel::learning() const {
    if (!collaborators_.choices || pending_.movedByHand().empty()) return nullptr;
    return [file = *collaborators_.choices, moved = pending_.movedByHand(), genreSource = collaborators_.genreSource,
            groups = groups_](const gridmoor::IconState& written) {
        try {
            // Only the genres already cached: nothing is sent anywhere for this.
            std::size_t withoutGenre = 0;
            const std::vector<gridmoor::AppInfo> apps =
                arranzo::appsWithGenres(written, genreSource, &withoutGenre, GenreRequest{false, nullptr});
            gridmoor::RememberedChoices stored = file.load().choices;
            const gridmoor::Classification now = gridmoor::RuleClassifier(gridmoor::RuleTables::bundled(), stored).classify(apps, groups);
            const gridmoor::Classification builtIn = gridmoor::RuleClassifier(gridmoor::RuleTables::bundled()).classify(apps, groups);
            const gridmoor::RememberedChoices learned = gridmoor::learnedChoices(written, moved, now, groups);
            if (learned.empty()) return;
            const gridmoor::RememberedChoices before = stored;
            gridmoor::remember(stored, learned, builtIn);
            if (stored != before) file.save(stored);
        } catch (const std::exception& e) {
            // The layout was written; only the lesson is lost, and the next organise sorts by the rules.
            qWarning("Couldn’t remember where you moved your apps: %s", e.what());
        }
    };
}

void ConnectionModel::requestForgetChoices() {
    if (!canAct()) return;
    forgettingChoices_ = collaborators_.choices ? collaborators_.choices->load().choices.size() : 0;
    emit changed();
}

void ConnectionModel::confirmForgetChoices() {
    if (!forgettingChoices_) return;
    forgettingChoices_.reset();
    if (collaborators_.choices) {
        try {
            collaborators_.choices->save({});
            showEditMessage(gridmoor::tr("Forgot your choices. Organizing sorts every app by its rules again."));
        } catch (...) {
            showEditMessage(gridmoor::tr("Couldn’t forget your choices: ") + describe(std::current_exception()));
        }
    }
    emit changed();
}

void ConnectionModel::dismissForgetChoices() {
    forgettingChoices_.reset();
    emit changed();
}

}  // namespace arranzo
