#include "Views/Cards/AboutCard.hpp"

#include <QCoreApplication>

#include "Views/Cards/ModalActions.hpp"
#include "Views/Shared/Controls.hpp"
#include "Views/Shared/Theme.hpp"

namespace arranzo {

using Controls::text;

ModalCard* aboutCard(const std::function<void()>& close) {
    auto* card = new ModalCard("Arranzo", 420, close);
    card->addRow(modalTitle("Arranzo " + QCoreApplication::applicationVersion()));
    card->addRow(Controls::label(text("Tidies the Home Screen of an iPhone plugged into this computer."), 13, QFont::Normal,
                                 Theme::secondaryText()));
    card->addRow(Controls::label(text("Arranzo is free software: you can share and change it under the GNU General Public License, "
                                      "version 3 or later. It comes with no warranty."),
                                 12, QFont::Normal, Theme::secondaryText()));
    card->addRow(new ModalActions(text("OK"), close));
    return card;
}

}  // namespace arranzo
