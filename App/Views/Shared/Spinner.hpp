#pragma once

#include <QTimer>
#include <QWidget>

namespace arranzo {

/// An indeterminate spinner: a turning arc.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QTimer timer_;
    int angle_ = 0;
};

}  // namespace arranzo
