#pragma once

#include <QCheckBox>

#include <functional>

#include "Views/Cards/ModalActions.hpp"
#include "Views/Cards/ModalCard.hpp"

namespace arranzo {

/// The question before a layout is written, with the switch that backs up the phone's
/// layout first (on every time the card opens).
class ConfirmWriteCard : public ModalCard {
public:
    ConfirmWriteCard(const QString& title, const QString& message, const QString& actionTitle, std::function<void()> cancel,
                     std::function<void(bool backingUp)> confirm, QWidget* parent = nullptr);
    QCheckBox* backupSwitch() const { return backingUp_; }
    ModalActions* actions() const { return actions_; }

private:
    QCheckBox* backingUp_;
    ModalActions* actions_;
};

}  // namespace arranzo
