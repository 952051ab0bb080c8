#pragma once

#include <QWidget>

namespace arranzo {

/// Fills its whole area with the theme's background: the main window's backdrop.
class WindowBackground : public QWidget {
public:
    explicit WindowBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace arranzo
