#include "Views/Cards/CardForModal.hpp"

#include <QCheckBox>

#include <algorithm>

#include "Launch/MigrationNotice.hpp"
#include "Localization/Text.hpp"
#include "Views/Cards/ApplyResultView.hpp"
#include "Views/Cards/BackupListView.hpp"
#include "Views/Cards/ConfirmWriteCard.hpp"
#include "Views/Cards/ModalActions.hpp"
#include "Views/Cards/ModalCard.hpp"
#include "Views/Shared/Controls.hpp"
#include "Views/Shared/Formatting.hpp"
#include "Views/Shared/Theme.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

using Controls::text;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The texts speak of the device the layout is on.
bool onIPad(const WindowController& model) { return model.connection().geometry().device == gridmoor::DeviceClass::iPad; }

}  // namespace

QWidget* cardFor(WindowController& model, const Modal& modal) {
    const std::vector<gridmoor::Backup>& backups = model.writer().backups();
    switch (modal.kind) {
        case Modal::Case::confirmApply:
            return new ConfirmWriteCard(onIPad(model) ? text("Write the new layout to your iPad?") : text("Write the new layout to your iPhone?"),
                                        onIPad(model) ? text("After applying, Arranzo checks that everything made it to your iPad.")
                                                      : text("After applying, Arranzo checks that everything made it to your iPhone."),
                                        text("Apply"),
                                        [&model] { model.writer().setConfirmingApply(false); }, [&model](bool backingUp) { model.writer().confirmApply(backingUp); });
        case Modal::Case::confirmRestore:
            if (model.writer().isOtherPhones(*modal.backup)) {
                // Another phone's layout would replace this one's: said in both phones' names.
                const std::string theirs = modal.backup->phone->name.empty() ? modal.backup->phone->udid : modal.backup->phone->name;
                const std::string ours = model.connection().phase().snapshot && !model.connection().phase().snapshot->deviceName.empty()
                                             ? model.connection().phase().snapshot->deviceName
                                             : gridmoor::tr("this iPhone");
                return new ConfirmWriteCard(
                    text("Restore another iPhone’s backup?"),
                    q(gridmoor::formatText(gridmoor::tr("This backup from %1 was taken of %2, not of %3. Restoring it replaces the Home "
                                                        "Screen of %3 with the layout of %2."),
                                           {Formatting::savedAt(backups, *modal.backup, true).toStdString(), theirs, ours})),
                    text("Restore"), [&model] { model.writer().setRestoreCandidate(std::nullopt); },
                    [&model](bool backingUp) { model.writer().confirmRestore(backingUp); });
            }
            return new ConfirmWriteCard(
                text("Restore this backup?"),
                q(gridmoor::formatText(onIPad(model) ? gridmoor::tr("This writes the backup from %1 to your iPad.")
                                                     : gridmoor::tr("This writes the backup from %1 to your iPhone."),
                                       {Formatting::savedAt(backups, *modal.backup, true).toStdString()})),
                text("Restore"), [&model] { model.writer().setRestoreCandidate(std::nullopt); },
                [&model](bool backingUp) { model.writer().confirmRestore(backingUp); });
        case Modal::Case::confirmTrash: {
            auto* card = new ModalCard(text("Move this backup to the Trash?"), 480, [&model] { model.writer().setTrashCandidate(std::nullopt); });
            card->addRow(modalTitle(text("Move this backup to the Trash?"), "trash.fill", Theme::accent()));
            card->addRow(Controls::label(q(gridmoor::formatText(
                                             gridmoor::tr("The backup from %1 goes to the Trash. You can put it back from the Trash in Finder."),
                                             {Formatting::savedAt(backups, *modal.backup, true).toStdString()})),
                                         13, QFont::Normal, Theme::secondaryText()));
            card->addRow(new ModalActions(text("Move to Trash"), [&model] { model.writer().confirmTrash(); }, text("Cancel"),
                                          [&model] { model.writer().setTrashCandidate(std::nullopt); }));
            return card;
        }
        case Modal::Case::backups: {
            auto* list = new BackupListView(
                backups, model.writer().backupSelection(), [&model](int row) { model.writer().setBackupSelection(row); },
                [&model](const gridmoor::Backup& backup) { model.writer().pickBackup(backup); },
                [&model](const gridmoor::Backup& backup) { model.writer().setTrashCandidate(backup); }, [&model] { model.writer().setShowingBackups(false); });
            list->setConnectedPhone(model.connection().connectedUdid());
            return list;
        }
        case Modal::Case::outcome: {
            const ApplyOutcome& outcome = *model.writer().outcome();
            auto* card = new ModalCard(ApplyResultView::title(outcome), 520, [&model] { model.writer().closeOutcome(); });
            auto* result = new ApplyResultView(outcome, gridmoor::archiveName(model.groups()), model.connection().geometry().device);
            card->setAccessibleDescription(result->lines().mid(1).join(" "));  // the title is the card's name
            card->addRow(result);
            const auto* interrupted = std::get_if<ApplyOutcome::Interrupted>(&outcome.value);
            if (interrupted && interrupted->backup) {
                // Where the phone stands is unsure, or not what was meant: the backup from before is at hand.
                const gridmoor::Backup backup = *interrupted->backup;
                card->addRow(new ModalActions(text("Close"), [&model] { model.writer().closeOutcome(); }, text("Restore Earlier Layout…"),
                                              [&model, backup] {
                                                  model.writer().closeOutcome();
                                                  model.writer().pickBackup(backup);
                                              }));
            } else {
                card->addRow(new ModalActions(text("Close"), [&model] { model.writer().closeOutcome(); }));
            }
            return card;
        }
        case Modal::Case::storeLookupQuestion: {
            // Escape and the close button leave the question open for the next organise.
            auto* card = new ModalCard(text("Look up your apps on the App Store?"), 480, [&model] { model.organizer().dismissStoreLookupQuestion(); });
            card->addRow(modalTitle(text("Look up your apps on the App Store?"), "magnifyingglass", Theme::accent()));
            card->addRow(Controls::label(text("Arranzo sends the bundle identifiers of your apps (such as com.example.app), nothing else, to "
                                              "Apple’s App Store lookup service to learn their categories."),
                                         13, QFont::Normal, Theme::secondaryText()));
            auto* actions = new ModalActions(text("Look Up"), [&model] { model.organizer().answerStoreLookup(true); }, text("Sort Without"),
                                             [&model] { model.organizer().answerStoreLookup(false); });
            card->addRow(actions);
            return card;
        }
        case Modal::Case::forgetChoices: {
            if (modal.count == 0) {
                auto* card = new ModalCard(text("No choices to forget"), 480, [&model] { model.organizer().dismissForgetChoices(); });
                card->addRow(modalTitle(text("No choices to forget"), "arrow.uturn.backward", Theme::accent()));
                card->addRow(Controls::label(text("When you move an app to another group’s page or into one of your folders and apply, "
                                                  "Arranzo remembers it for the next organize. Nothing is remembered yet."),
                                             13, QFont::Normal, Theme::secondaryText()));
                card->addRow(new ModalActions(text("OK"), [&model] { model.organizer().dismissForgetChoices(); }));
                return card;
            }
            const QString title = q(gridmoor::trn("Forget %n choice?", "Forget %n choices?", modal.count));
            auto* card = new ModalCard(title, 480, [&model] { model.organizer().dismissForgetChoices(); });
            card->addRow(modalTitle(title, "arrow.uturn.backward", Theme::accent()));
            card->addRow(Controls::label(text("Arranzo remembers where you moved apps by hand. Once forgotten, the next organize sorts "
                                              "those apps by its own rules again. Your iPhone’s layout doesn’t change."),
                                         13, QFont::Normal, Theme::secondaryText()));
            card->addRow(new ModalActions(text("Forget"), [&model] { model.organizer().confirmForgetChoices(); }, text("Cancel"),
                                          [&model] { model.organizer().dismissForgetChoices(); }));
            return card;
        }
        case Modal::Case::copyToPhones: {
            const QString title = text("Copy to Other iPhones");
            auto* card = new ModalCard(title, 480, [&model] { model.copier().dismissCopy(); });
            card->addRow(modalTitle(title, "square.grid.2x2.fill", Theme::accent()));
            card->addRow(Controls::label(text("Each iPhone checked gets this layout, as far as it can hold it: apps it doesn’t have are "
                                              "left out, apps only it has go into a folder, and its own widgets stay. Each is backed "
                                              "up first."),
                                         13, QFont::Normal, Theme::secondaryText()));
            const std::vector<CopyTarget>& targets = *model.copier().copyTargets();
            for (std::size_t i = 0; i < targets.size(); ++i) {
                const CopyTarget& target = targets[i];
                const std::string name = target.name.empty() ? target.udid : target.name;
                auto* box = new QCheckBox(q(target.problem ? name + " — " + *target.problem : name));
                box->setChecked(target.checked);
                box->setEnabled(!target.problem);
                box->setFont(Typography::systemFont(13, QFont::Medium));
                QObject::connect(box, &QCheckBox::toggled, box, [&model, i](bool checked) { model.copier().setCopyChecked(i, checked); });
                card->addRow(box);
            }
            card->addRow(new ModalActions(text("Copy"), [&model] { model.copier().confirmCopy(); }, text("Cancel"), [&model] { model.copier().dismissCopy(); }));
            return card;
        }
        case Modal::Case::copyResult: {
            const std::vector<CopyResult>& results = *model.copier().copyResults();
            const bool allWell = std::all_of(results.begin(), results.end(),
                                             [](const CopyResult& r) { return r.report && r.report->isVerified() && !r.error; });
            const QString title = allWell ? text("Copied") : text("Copied, with problems");
            auto* card = new ModalCard(title, 520, [&model] { model.copier().dismissCopy(); });
            card->addRow(modalTitle(title, allWell ? "checkmark.circle.fill" : "exclamationmark.triangle.fill",
                                    allWell ? Theme::success() : Theme::pending()));
            for (const CopyResult& result : results) {
                const std::string name = result.name.empty() ? result.udid : result.name;
                card->addRow(Controls::label(q(name), 13, QFont::DemiBold, Theme::text()));
                std::string line = result.summary();
                if (result.report && result.report->backup) {
                    line += "\n" + gridmoor::formatText(gridmoor::tr("Backup: %1"),
                                                        {Formatting::savedAt(*result.report->backup, false, false).toStdString()});
                }
                card->addRow(Controls::label(q(line), 13, QFont::Normal, result.error ? Theme::danger() : Theme::secondaryText()));
            }
            card->addRow(new ModalActions(text("Close"), [&model] { model.copier().dismissCopy(); }));
            return card;
        }
        case Modal::Case::switchToPhone: {
            // Closing the card is staying: the demo goes on, and this phone is not offered again.
            auto* card = new ModalCard(text("Switch to your iPhone?"), 480, [&model] { model.demoPhone().stayInDemo(); });
            card->addRow(modalTitle(text("Switch to your iPhone?"), "iphone", Theme::accent()));
            card->addRow(Controls::label(text("An iPhone is connected to this Mac. Switching leaves the demo; changes you haven’t "
                                              "applied to the Demo iPhone are discarded."),
                                         13, QFont::Normal, Theme::secondaryText()));
            card->addRow(new ModalActions(text("Switch"), [&model] { model.demoPhone().switchToRealPhone(); }, text("Stay in Demo"),
                                          [&model] { model.demoPhone().stayInDemo(); }));
            return card;
        }
        case Modal::Case::migrationFailure: {
            auto* card = new ModalCard(text("Couldn’t move your old data"), 480, [&model] { model.connection().dismissMigrationFailure(); });
            card->addRow(modalTitle(text("Couldn’t move your old data"), "exclamationmark.triangle.fill", Theme::pending()));
            card->addRow(Controls::label(q(MigrationNotice::message(modal.reason)), 13, QFont::Normal, Theme::secondaryText()));
            card->addRow(new ModalActions(text("OK"), [&model] { model.connection().dismissMigrationFailure(); }));
            return card;
        }
    }
    return nullptr;
}

}  // namespace arranzo
