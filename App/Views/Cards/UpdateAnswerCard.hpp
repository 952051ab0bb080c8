#pragma once

#include <functional>

#include "Controller/UpdateChecker.hpp"
#include "Views/Cards/ModalCard.hpp"

namespace arranzo {

/// An update check's answer: a newer version with its notes and download page, up to date, or
/// why the check failed. Its buttons (and Escape) call `close`.
ModalCard* updateAnswerCard(const UpdateAnswer& answer, const std::function<void()>& close);

}  // namespace arranzo
