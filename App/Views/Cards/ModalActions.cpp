/*
 * Lays out a card's buttons at the right edge, the optional cancel button before the action, and
 * ties each to its callback.
 */
#include "Views/Cards/ModalActions.hpp"

#include <QHBoxLayout>

#include "Views/Shared/Controls.hpp"

namespace arranzo {

ModalActions::ModalActions(const QString& title, std::function<void()> action, const QString& cancelTitle, std::function<void()> cancel,
                           QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // The stretch takes up the spare width and so pushes the buttons to the right.
    row->addStretch();
    if (!cancelTitle.isEmpty()) {
        cancel_ = Controls::borderedButton(cancelTitle);
        QObject::connect(cancel_, &QPushButton::clicked, this, [cancel = std::move(cancel)] {
            if (cancel) cancel();
        });
        row->addWidget(cancel_);
    }
    // Created last, so it follows the cancel button in the row.
    action_ = Controls::prominentButton(title);
    action_->setDefault(true);
    action_->setAutoDefault(true);
    QObject::connect(action_, &QPushButton::clicked, this, std::move(action));
    row->addWidget(action_);
}

}  // namespace arranzo
