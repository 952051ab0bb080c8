/*
 * Asks for confirmation before a layout is written and passes on whether to back up first. Escape
 * goes through ModalCard and the Cancel button through ModalActions, and both run the same cancel
 * callback.
 */
#include "Views/Cards/ConfirmWriteCard.hpp"

#include "Views/Shared/Controls.hpp"
#include "Views/Shared/Theme.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

using Controls::text;

ConfirmWriteCard::ConfirmWriteCard(const QString& title, const QString& message, const QString& actionTitle, std::function<void()> cancel,
                                   std::function<void(bool)> confirm, QWidget* parent)
    : ModalCard(title, 480, cancel, parent) {
    addRow(modalTitle(title, nullptr, Theme::accent()));
    addRow(Controls::label(message, 13, QFont::Normal, Theme::secondaryText()));
    auto* backup = new QWidget;
    auto* column = new QVBoxLayout(backup);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The box starts checked, so going without a backup takes a deliberate step.
    backingUp_ = new QCheckBox(text("Back up the current layout first"));
    backingUp_->setChecked(true);
    backingUp_->setFont(Typography::systemFont(13));
    column->addWidget(backingUp_);
    auto* note = Controls::label(text("Without a backup, you can’t return to the current layout later."), 13, QFont::Normal,
                                 Theme::secondaryText());
    note->setContentsMargins(20, 0, 0, 0);
    column->addWidget(note);
    addRow(backup);
    // Reads the box on the click, so later changes count. `cancel` can be moved here because the
    // base class already holds its own copy.
    actions_ = new ModalActions(actionTitle, [this, confirm = std::move(confirm)] { confirm(backingUp_->isChecked()); }, text("Cancel"),
                                std::move(cancel));
    addRow(actions_);
}

}  // namespace arranzo
