#pragma once

#include <QWidget>

#include "Controller/WindowController.hpp"

namespace arranzo {

/// The card for what the controller asks of the user (a confirmation, the backups, a result, a
/// notice): its buttons call the controller's operations, which close it. The caller owns it.
QWidget* cardFor(WindowController& model, const Modal& modal);

}  // namespace arranzo
