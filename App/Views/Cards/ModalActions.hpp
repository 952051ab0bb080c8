#pragma once

#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

namespace arranzo {

/// A card's buttons: an optional cancel button (Escape) and the default action (Return).
class ModalActions : public QWidget {
public:
    ModalActions(const QString& title, std::function<void()> action, const QString& cancelTitle = {},
                 std::function<void()> cancel = {}, QWidget* parent = nullptr);
    QPushButton* actionButton() const { return action_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QPushButton* action_;
    QPushButton* cancel_ = nullptr;
};

}  // namespace arranzo
