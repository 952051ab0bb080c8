/*
 * Turns the answer of an update check into a ready card, with one branch each for a newer release,
 * a failed check and no update. Each branch adds a title, at most one text row and the buttons,
 * and they all close through the same callback.
 */
#include "Views/Cards/UpdateAnswerCard.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include "Localization/Text.hpp"
#include "Views/Cards/ModalActions.hpp"
#include "Views/Shared/Controls.hpp"
#include "Views/Shared/Theme.hpp"

namespace arranzo {

using Controls::text;

ModalCard* updateAnswerCard(const UpdateAnswer& answer, const std::function<void()>& close) {
    auto* card = new ModalCard(text("Check for Updates"), 480, close);
    if (const auto* newer = std::get_if<UpdateAnswer::Newer>(&answer.value)) {
        const Release release = newer->release;
        card->addRow(modalTitle(QString::fromStdString(gridmoor::formatText(gridmoor::tr("Arranzo %1 is available."), {release.version})),
                                "checkmark.circle.fill", Theme::accent()));
        // A release without notes gets no empty row.
        if (!release.notes.empty()) card->addRow(Controls::label(QString::fromStdString(release.notes), 13, QFont::Normal, Theme::secondaryText()));
        card->addRow(new ModalActions(
            text("Open Download Page"),
            [close, url = release.downloadPage] {
                QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
                close();
            },
            text("Not Now"), close));
    } else if (const auto* failed = std::get_if<UpdateAnswer::Failed>(&answer.value)) {
        card->addRow(modalTitle(text("Couldn’t check for updates"), "exclamationmark.triangle.fill", Theme::pending()));
        card->addRow(Controls::label(QString::fromStdString(failed->reason), 13, QFont::Normal, Theme::secondaryText()));
        // OK is the sole button; Escape still closes, through the callback given to ModalCard.
        card->addRow(new ModalActions(text("OK"), close));
    } else {
        card->addRow(modalTitle(text("Arranzo is up to date."), "checkmark.circle.fill", Theme::success()));
        card->addRow(Controls::label(QString::fromStdString(gridmoor::formatText(gridmoor::tr("You have version %1."),
                                                                               {QCoreApplication::applicationVersion().toStdString()})),
                                     13, QFont::Normal, Theme::secondaryText()));
        card->addRow(new ModalActions(text("OK"), close));
    }
    // The card has no parent yet, so the caller must give it one or delete it.
    return card;
}

}  // namespace arranzo
