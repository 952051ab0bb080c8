#pragma once

// Whether the texts shown under a widget are whole: no label, button or field shows less than
// all of its text.

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>

#include <string>

namespace arranzo::test {

/// Whether `widget`'s area reaches outside one of the widgets around it, up to `root`.
inline bool outsideItsParents(QWidget* widget, QWidget* root) {
    QRect area = widget->rect();
    for (QWidget* w = widget; w != root && w->parentWidget(); w = w->parentWidget()) {
        area.translate(w->pos());
        if (!w->parentWidget()->rect().contains(area)) return true;
    }
    return false;
}

/// The texts of the labels, buttons and fields under `root` that show less than all of their
/// text: longer than their line, taller than their room, wider than the button, or reaching
/// outside a widget around them.
inline std::string clipped(QWidget* root) {
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty()) continue;
        const bool cut = label->wordWrap() ? label->heightForWidth(label->width()) > label->height()
                                           : label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width();
        if (cut || outsideItsParents(label, root)) texts << label->text();
    }
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(root) || button->text().isEmpty()) continue;
        const QSize wanted = button->sizeHint();
        if (wanted.width() > button->width() || wanted.height() > button->height() || outsideItsParents(button, root)) texts << button->text();
    }
    for (QLineEdit* field : root->findChildren<QLineEdit*>()) {
        if (!field->isVisibleTo(root) || field->placeholderText().isEmpty()) continue;
        // The field's frame and its text margins take a few points on each side.
        if (field->fontMetrics().horizontalAdvance(field->placeholderText()) > field->width() - 12 || outsideItsParents(field, root)) {
            texts << field->placeholderText();
        }
    }
    return texts.join(" | ").toStdString();
}

}  // namespace arranzo::test
