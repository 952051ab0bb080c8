#pragma once

#include <memory>

#include "Controller/WindowController.hpp"
#include "Views/Connect/ConnectView.hpp"
#include "Views/Shared/WindowBackground.hpp"

namespace arranzo {

/// The window's root: makes the window's controller for the launch mode and shows its screen.
class RootView : public WindowBackground {
public:
    RootView(std::unique_ptr<WindowController> model, bool reduceMotion, QWidget* parent = nullptr);
    ~RootView() override;
    WindowController& model() const { return *model_; }
    ConnectView* connectView() const { return view_; }

private:
    std::unique_ptr<WindowController> model_;
    ConnectView* view_;
};

}  // namespace arranzo
