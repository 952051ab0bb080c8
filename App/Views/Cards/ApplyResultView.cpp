#include "Views/Cards/ApplyResultView.hpp"

#include <QHBoxLayout>
#include <QLabel>

#include "Localization/Text.hpp"
#include "Views/Cards/ModalCard.hpp"
#include "Views/Shared/Controls.hpp"
#include "Views/Shared/Formatting.hpp"
#include "Views/Shared/Theme.hpp"

namespace arranzo {

using Controls::text;

namespace {

QString joined(const std::vector<std::string>& ids) {
    QStringList parts;
    for (const std::string& id : ids) parts << QString::fromStdString(id);
    return parts.join(", ");
}

QLabel* selectable(QLabel* label) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

}  // namespace

QString ApplyResultView::title(const ApplyOutcome& outcome) {
    if (const auto* applied = std::get_if<ApplyOutcome::Applied>(&outcome.value)) {
        return applied->report.isVerified() ? text("Applied") : text("Applied, but the result is different");
    }
    if (const auto* restored = std::get_if<ApplyOutcome::Restored>(&outcome.value)) {
        return restored->report.isVerified() ? text("Restored") : text("Restored, but the result is different");
    }
    if (std::holds_alternative<ApplyOutcome::Refused>(outcome.value)) return text("Nothing was written: the safety check failed");
    if (const auto* interrupted = std::get_if<ApplyOutcome::Interrupted>(&outcome.value)) {
        return interrupted->earlierRun ? text("The last write was interrupted") : text("The connection was lost");
    }
    return text("Something went wrong");
}

void ApplyResultView::line(QWidget* widget, const QString& text) {
    column_->addWidget(widget);
    lines_ << text;
}

ApplyResultView::ApplyResultView(const ApplyOutcome& outcome, const std::string& archiveName, gridmoor::DeviceClass device, QWidget* parent)
    : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);
    const QString heading = title(outcome);
    const std::vector<gridmoor::Backup> none;
    const auto report = [&](const gridmoor::ApplyReport& r) {
        const bool verified = r.isVerified();
        line(verified ? modalTitle(heading, "checkmark.circle.fill", Theme::success())
                      : modalTitle(heading, "exclamationmark.triangle.fill", Theme::pending()),
             heading);
        const QString backup = r.backup ? text("Backup: ") + Formatting::savedAt(*r.backup, false, false) : text("No backup was made.");
        line(Controls::label(backup, 13, QFont::Normal, Theme::secondaryText()), backup);
        if (r.diff.added.empty() && r.diff.missing.empty() && r.diff.moved.empty() && r.diff.reordered.empty() && r.lostOtherItems() == 0) {
            const QString all =
                device == gridmoor::DeviceClass::iPad ? text("Everything made it to your iPad.") : text("Everything made it to your iPhone.");
            line(Controls::label(all), all);
        }
        if (const std::string changed = gridmoor::phoneChangedSummary(r, archiveName); !changed.empty()) {
            // Apps the user installed or deleted on the phone after it was read: not a fault of the write.
            const QString since = QString::fromStdString(changed);
            line(Controls::label(since, 13, QFont::Normal, Theme::secondaryText()), since);
        }
        if (!r.removedSinceBackup.empty()) {
            const std::size_t n = r.removedSinceBackup.size();
            const QString left = QString::fromStdString(
                device == gridmoor::DeviceClass::iPad
                    ? gridmoor::trn("%n app of the backup is no longer on your iPad and was left out:",
                                    "%n apps of the backup are no longer on your iPad and were left out:", n)
                    : gridmoor::trn("%n app of the backup is no longer on your iPhone and was left out:",
                                    "%n apps of the backup are no longer on your iPhone and were left out:", n));
            const QString ids = joined(r.removedSinceBackup);
            line(Controls::label(left, 13, QFont::Bold), left);
            line(selectable(Controls::label(ids, 13, QFont::Normal, Theme::secondaryText())), ids);
        }
        if (!r.diff.added.empty()) {
            const QString put = QString::fromStdString(gridmoor::trn("iOS put %n app from the App Library back on the Home Screen.",
                                                                     "iOS put %n apps from the App Library back on the Home Screen.",
                                                                     r.diff.added.size()));
            const QString hide = QString::fromStdString(gridmoor::formatText(
                device == gridmoor::DeviceClass::iPad
                    ? gridmoor::tr("To hide them, touch and hold the Home Screen on your iPad, tap the page dots, and uncheck the last page, “%1”.")
                    : gridmoor::tr("To hide them, touch and hold the Home Screen on your iPhone, tap the page dots, and uncheck the last page, “%1”."),
                {archiveName}));
            const QString ids = joined(r.diff.added);
            auto* block = new QWidget;
            auto* column = new QVBoxLayout(block);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(6);
            column->addWidget(Controls::label(put, 13, QFont::Bold));
            // Hiding the last page hides only the archive when the archive has that page to
            // itself; with the archive among other folders (organised into folders) it would
            // hide them too, so the hint is left out.
            const gridmoor::IconState& written = r.expected;
            const bool archiveAlone = written.lists.size() > 1 && written.lists.back().size() == 1 &&
                                      written.lists.back().front().folder() && written.lists.back().front().folder()->name == archiveName;
            if (archiveAlone) column->addWidget(Controls::label(hide, 13, QFont::Normal, Theme::secondaryText()));
            column->addWidget(selectable(Controls::label(ids, 13, QFont::Normal, Theme::secondaryText())));
            column_->addWidget(block);
            lines_ << put;
            if (archiveAlone) lines_ << hide;
            lines_ << ids;
        }
        if (!verified) {
            auto* block = new QWidget;
            auto* column = new QVBoxLayout(block);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(4);
            const std::pair<const char*, const std::vector<std::string>*> differences[] = {
                {gridmoor::trLater("Missing: %1"), &r.diff.missing},
                {gridmoor::trLater("Moved elsewhere: %1"), &r.diff.moved},
                {gridmoor::trLater("Out of order: %1"), &r.diff.reordered}};
            for (const auto& [name, ids] : differences) {
                if (ids->empty()) continue;
                const QString difference = QString::fromStdString(gridmoor::formatText(gridmoor::tr(name), {joined(*ids).toStdString()}));
                column->addWidget(selectable(Controls::label(difference, 14)));
                lines_ << difference;
            }
            if (const std::int64_t lost = r.lostOtherItems(); lost > 0) {
                const QString widgets = QString::fromStdString(gridmoor::formatText(gridmoor::tr("Widgets missing: %1"), {gridmoor::numberText(lost)}));
                column->addWidget(Controls::label(widgets, 14));
                lines_ << widgets;
            }
            const QString advice = text("Use Restore from Backup to go back to the layout from right before.");
            column->addWidget(Controls::label(advice, 13, QFont::Normal, Theme::secondaryText()));
            lines_ << advice;
            column_->addWidget(block);
        }
    };
    if (const auto* applied = std::get_if<ApplyOutcome::Applied>(&outcome.value)) {
        report(applied->report);
    } else if (const auto* restored = std::get_if<ApplyOutcome::Restored>(&outcome.value)) {
        report(restored->report);
        const QString from = text("Restored backup: ") + Formatting::savedAt(restored->from, false, false);
        line(Controls::label(from, 13, QFont::Normal, Theme::secondaryText()), from);
    } else if (const auto* refused = std::get_if<ApplyOutcome::Refused>(&outcome.value)) {
        line(modalTitle(heading, "hand.raised.fill", Theme::danger()), heading);
        for (const gridmoor::PreflightViolation& violation : refused->violations) {
            const QString message = QString::fromStdString(violation.message());
            auto* row = new QWidget;
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(8);
            layout->addWidget(Controls::symbol("xmark.circle.fill", 15, Theme::danger()));
            layout->addWidget(Controls::label(message), 1);
            line(row, message);
        }
    } else if (const auto* interrupted = std::get_if<ApplyOutcome::Interrupted>(&outcome.value)) {
        line(modalTitle(heading, "exclamationmark.triangle.fill", Theme::pending()), heading);
        const QString message = QString::fromStdString(interrupted->text);
        line(selectable(Controls::label(message)), message);
        if (interrupted->backup) {
            const QString backup = text("Backup from before: ") + Formatting::savedAt(*interrupted->backup, false, false);
            line(Controls::label(backup, 13, QFont::Normal, Theme::secondaryText()), backup);
        }
    } else {
        const QString message = QString::fromStdString(std::get<ApplyOutcome::Failed>(outcome.value).text);
        line(modalTitle(heading, "exclamationmark.triangle.fill", Theme::danger()), heading);
        line(selectable(Controls::label(message)), message);
    }
}

}  // namespace arranzo
