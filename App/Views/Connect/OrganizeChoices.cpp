#include "Views/Connect/OrganizeChoices.hpp"

#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>

#include "Views/Connect/OrganizeChoicesAccessible.hpp"
#include "Views/Shared/ContinuousCorners.hpp"
#include "Views/Shared/Controls.hpp"
#include "Views/Shared/Theme.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

using Controls::text;

OrganizeChoices::OrganizeChoices(std::function<void(Choice)> choose, std::function<void()> close, std::function<bool()> keepFolders,
                                 QWidget* parent)
    : QWidget(parent), choose_(std::move(choose)), close_(std::move(close)), keepFolders_(std::move(keepFolders)) {
    setFixedSize(panelWidth(), 5 * rowHeight + separator + 12);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Before anything is said of it to a screen reader, which would make it a plain widget for good.
    OrganizeChoicesAccessible::install();
    setAccessibleName(text("Organize"));
}

QRectF OrganizeChoices::rowRect(Choice choice) const {
    const int row = static_cast<int>(choice);
    return QRectF(6, 6 + row * rowHeight + (choice == Choice::keepFolders ? separator : 0), width() - 12, rowHeight);
}

int OrganizeChoices::panelWidth() {
    const QFontMetrics metrics(Typography::systemFont(13));
    int widest = 0;
    for (Choice choice : {Choice::purpose, Choice::color, Choice::alphabetical, Choice::folders, Choice::keepFolders}) {
        const QString keyText = keys(choice).toString(QKeySequence::NativeText);
        // The panel's and the row's margins and the symbol's room, the title, a gap, the keys.
        widest = std::max(widest, 62 + metrics.horizontalAdvance(title(choice)) + (keyText.isEmpty() ? 0 : 16 + metrics.horizontalAdvance(keyText)));
    }
    return std::max(290, widest);
}

// `r` as drawn: mirrored in a right-to-left window, where the symbol stands right and the keys left.
QRectF OrganizeChoices::visual(const QRectF& r) const {
    return isRightToLeft() ? QRectF(width() - r.right(), r.top(), r.width(), r.height()) : r;
}

std::optional<OrganizeChoices::Choice> OrganizeChoices::rowAt(const QPointF& point) const {
    for (Choice choice : {Choice::purpose, Choice::color, Choice::alphabetical, Choice::folders, Choice::keepFolders}) {
        if (rowRect(choice).contains(point)) return choice;
    }
    return std::nullopt;
}

void OrganizeChoices::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10);
    painter.fillPath(shape, Theme::modalBackground());
    painter.strokePath(shape, QPen(Theme::cardStroke(), 1));
    const std::pair<Choice, const char*> rows[] = {{Choice::purpose, "square.grid.2x2.fill"},
                                                   {Choice::color, "paintpalette.fill"},
                                                   {Choice::alphabetical, "textformat.abc"},
                                                   {Choice::folders, "folder.fill"}};
    for (const auto& [choice, symbol] : rows) {
        const QRectF r = rowRect(choice);
        if (choice == highlighted_) painter.fillPath(continuousRoundedRect(r, 6), Theme::selectedFill());
        const QRectF inner = r.adjusted(10, 0, -10, 0);
        painter.setPen(Theme::text());
        painter.setFont(Typography::symbolFont(16));
        painter.drawText(visual(QRectF(inner.left(), inner.top(), 20, inner.height())), Qt::AlignCenter, *Typography::symbol(symbol));
        painter.setFont(Typography::systemFont(13));
        // Left and right as the painter takes them: mirrored in a right-to-left window.
        painter.drawText(visual(inner.adjusted(30, 0, 0, 0)), Qt::AlignLeft | Qt::AlignVCenter, title(choice));
        painter.setPen(Theme::secondaryText());
        painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, keys(choice).toString(QKeySequence::NativeText));
    }
    // The check item, below a rule: a mark when on, the room for it when off.
    const QRectF rule = rowRect(Choice::folders);
    painter.setPen(QPen(Theme::cardStroke(), 1));
    painter.drawLine(QPointF(rule.left() + 10, rule.bottom() + separator / 2.0), QPointF(rule.right() - 10, rule.bottom() + separator / 2.0));
    const QRectF r = rowRect(Choice::keepFolders);
    if (highlighted_ == Choice::keepFolders) painter.fillPath(continuousRoundedRect(r, 6), Theme::selectedFill());
    const QRectF inner = r.adjusted(10, 0, -10, 0);
    painter.setPen(Theme::text());
    if (keepFolders_ && keepFolders_()) {
        painter.setFont(Typography::symbolFont(16));
        painter.drawText(visual(QRectF(inner.left(), inner.top(), 20, inner.height())), Qt::AlignCenter, *Typography::symbol("checkmark"));
    }
    painter.setFont(Typography::systemFont(13));
    painter.drawText(visual(inner.adjusted(30, 0, 0, 0)), Qt::AlignLeft | Qt::AlignVCenter, title(Choice::keepFolders));
}

QString OrganizeChoices::title(Choice choice) {
    switch (choice) {
        case Choice::purpose: return text("Organize by Purpose");
        case Choice::color: return text("Organize by Color");
        case Choice::alphabetical: return text("Sort A–Z");
        case Choice::folders: return text("Organize into Folders");
        case Choice::keepFolders: return text("Keep My Folders");
    }
    return {};
}

QKeySequence OrganizeChoices::keys(Choice choice) {
    switch (choice) {
        case Choice::purpose: return QKeySequence(Qt::CTRL | Qt::Key_O);
        case Choice::color: return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O);
        case Choice::alphabetical: return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O);
        case Choice::folders: return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F);
        case Choice::keepFolders: return {};
    }
    return {};
}

void OrganizeChoices::pick(Choice choice) {
    choose_(choice);
    if (choice == Choice::keepFolders) update();  // the panel stays open with its mark turned
}

void OrganizeChoices::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
            highlighted_ = static_cast<Choice>(std::max(0, static_cast<int>(highlighted_) - 1));
            return update();
        case Qt::Key_Down:
            highlighted_ = static_cast<Choice>(std::min(static_cast<int>(Choice::keepFolders), static_cast<int>(highlighted_) + 1));
            return update();
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: return pick(highlighted_);
        case Qt::Key_Escape: return close_();
        default: QWidget::keyPressEvent(event);
    }
}

void OrganizeChoices::mouseMoveEvent(QMouseEvent* event) {
    if (const auto row = rowAt(event->position()); row && *row != highlighted_) {
        highlighted_ = *row;
        update();
    }
}

void OrganizeChoices::mouseReleaseEvent(QMouseEvent* event) {
    if (const auto row = rowAt(event->position())) pick(*row);
}

void OrganizeChoices::showEvent(QShowEvent*) { setFocus(Qt::PopupFocusReason); }

}  // namespace arranzo
