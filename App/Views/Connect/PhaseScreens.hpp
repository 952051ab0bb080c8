#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "LayoutModel/Records.hpp"

namespace arranzo {

/// The screens of the connection's phases before a phone is shown: each a column centred in
/// the window, in the user's words.
namespace PhaseScreens {

/// A spinner over a title and, when given, a line of detail: connecting, reading, a phone gone.
QWidget* progress(const QString& title, const QString& detail = {});

/// How to connect an iPhone, step by step. `daemonLine` is set to the line that says the phone
/// daemon cannot be reached, shown when `daemonUnreachable`. With `tryDemo`, a button below
/// the steps offers the demo iPhone and calls it.
QWidget* guide(bool daemonUnreachable, QWidget*& daemonLine, const std::function<void()>& tryDemo = {});

/// The phones to choose from, by udid and connection; a click calls `connect`.
QWidget* choice(const std::vector<gridmoor::DeviceInfo>& devices, const std::function<void(const gridmoor::DeviceInfo&)>& connect);

/// What went wrong, what to do about it, and "Try Again" (focused), which calls `retry`.
QWidget* failure(const std::string& message, const std::optional<std::string>& hint, const std::function<void()>& retry);

}  // namespace PhaseScreens

}  // namespace arranzo
