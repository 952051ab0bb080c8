#pragma once

#include <functional>

#include "Views/Cards/ModalCard.hpp"

namespace arranzo {

/// "About Arranzo": the name, the version and what it does. OK (and Escape) call `close`.
ModalCard* aboutCard(const std::function<void()>& close);

}  // namespace arranzo
