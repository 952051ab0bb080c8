#pragma once

#include <QColor>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

namespace arranzo {

/// A card over the dimmed window: a column of rows on the modal background, with a rounded
/// border and a shadow. It takes the keyboard focus when shown; Escape runs `cancel`.
class ModalCard : public QWidget {
public:
    ModalCard(const QString& title, int width, std::function<void()> cancel, QWidget* parent = nullptr);

    QVBoxLayout* rows() const { return rows_; }
    void addRow(QWidget* row) { rows_->addWidget(row); }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent*) override;

private:
    QVBoxLayout* rows_;
    std::function<void()> cancel_;
};

/// A card's title: an optional symbol in a colour, then the title in 20 semibold.
QWidget* modalTitle(const QString& title, const char* symbol = nullptr, const QColor& colour = QColor());

}  // namespace arranzo
