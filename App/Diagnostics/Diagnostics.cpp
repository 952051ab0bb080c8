#include "Diagnostics/Diagnostics.hpp"

#include "Diagnostics/ModeSupport.hpp"

namespace arranzo::Diagnostics {

bool isRequested(const std::vector<std::string>& arguments) {
    return has(arguments, "--probe-usbmuxd") || has(arguments, "--classify") || has(arguments, "--color-sort") || has(arguments, "--verify");
}

std::optional<int> runIfRequested(const std::vector<std::string>& arguments) {
    // The first test that matches picks the mode; it runs before any window. Phone calls are
    // made one after another on one session.
    if (has(arguments, "--probe-usbmuxd")) return probe();
    if (has(arguments, "--classify")) return onWorker([&] { return classify(arguments); });
    if (has(arguments, "--color-sort")) return colorSort(arguments);
    if (has(arguments, "--verify")) return verify(arguments);
    return std::nullopt;
}

}  // namespace arranzo::Diagnostics
