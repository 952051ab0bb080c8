#include "Views/Shared/Controls.hpp"

#include <QPainter>


#include "Localization/Text.hpp"
#include "Views/Shared/Theme.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

namespace {

QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

}  // namespace

QString Controls::text(const char* english) { return QString::fromStdString(gridmoor::tr(english)); }

QIcon Controls::symbolIcon(const char* name, int size, const QColor& colour, QFont::Weight weight) {
    QIcon icon;
    for (const int ratio : {1, 2, 3}) {
        QPixmap pixmap(QSize(size, size) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setPen(colour);
        painter.setFont(Typography::symbolFont(size, weight));
        painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, Typography::symbol(name).value_or(QString()));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QLabel* Controls::label(const QString& text, double size, QFont::Weight weight, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Typography::systemFont(size, weight));
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour.isValid() ? colour : Theme::text());
    label->setPalette(palette);
    return label;
}

QLabel* Controls::symbol(const char* name, double size, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(Typography::symbol(name).value_or(QString()), parent);
    label->setFont(Typography::symbolFont(size));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAccessibleName(QString());  // a symbol beside words says nothing of its own
    return label;
}

QString Controls::prominentStyle() {
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 7px; padding: 7px 16px; }"
                                         "QPushButton:hover { background: %2; }"
                                         "QPushButton:focus { border: 2px solid %3; }"
                                         "QPushButton:disabled { background: %4; color: %5; }")
                              .arg(rgba(Theme::accent()), rgba(Theme::accent().lighter(112)), rgba(Theme::white(0.5)),
                                   rgba(Theme::white(0.08)), rgba(Theme::white(0.3)));
}

QString Controls::borderedStyle() {
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 7px; padding: 7px 14px; }"
                                         "QPushButton:hover { background: %4; }"
                                         "QPushButton:focus { border: 2px solid %5; }"
                                         "QPushButton:disabled { color: %6; }")
                              .arg(rgba(Theme::white(0.08)), rgba(Theme::text()), rgba(Theme::cardStroke()), rgba(Theme::white(0.14)),
                                   rgba(Theme::accent()), rgba(Theme::white(0.3)));
}

QPushButton* Controls::prominentButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(Typography::systemFont(13, QFont::DemiBold));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(prominentStyle());
    return button;
}

QPushButton* Controls::borderedButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(Typography::systemFont(13, QFont::DemiBold));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(borderedStyle());
    return button;
}

}  // namespace arranzo
