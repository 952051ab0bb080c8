#include "Views/Shared/WindowBackground.hpp"

#include <QPaintEvent>
#include <QPainter>

#include "Views/Shared/Theme.hpp"

namespace arranzo {

WindowBackground::WindowBackground(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void WindowBackground::paintEvent(QPaintEvent* event) {
    QPainter(this).fillRect(event->rect(), Theme::background());
}

}  // namespace arranzo
