#include "Views/Window/RootView.hpp"

#include <QVBoxLayout>

namespace arranzo {

RootView::RootView(std::unique_ptr<WindowController> model, bool reduceMotion, QWidget* parent)
    : WindowBackground(parent), model_(std::move(model)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new ConnectView(*model_, reduceMotion, this);
    layout->addWidget(view_);
}

RootView::~RootView() { delete view_; }  // the screen goes before the controller it reads

}  // namespace arranzo
