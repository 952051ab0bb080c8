#include "Views/Shared/Accessibility.hpp"

#include <QAccessibleWidget>
#include <QVariant>

namespace arranzo {

namespace {

const char* const roleProperty = "arranzoAccessibleRole";
const char* const hiddenProperty = "arranzoAccessibleHidden";

// A widget with its given role, whose tree leaves out the children kept from screen readers.
class ViewAccessible : public QAccessibleWidget {
public:
    ViewAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    int childCount() const override { return static_cast<int>(children().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> shown = children();
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? static_cast<int>(children().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }

private:
    // As Qt lists a widget's children for screen readers, less the hidden ones.
    QList<QWidget*> children() const {
        QList<QWidget*> shown;
        for (QObject* object : widget()->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (!child || child->isWindow() || child->isHidden() || Accessibility::isHidden(child)) continue;
            shown << child;
        }
        return shown;
    }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    const QVariant role = widget->property(roleProperty);
    if (!role.isValid()) return nullptr;
    return new ViewAccessible(widget, static_cast<QAccessible::Role>(role.toInt()));
}

}  // namespace

void Accessibility::install() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

void Accessibility::setRole(QWidget* widget, QAccessible::Role role) { widget->setProperty(roleProperty, static_cast<int>(role)); }

void Accessibility::setHidden(QWidget* widget, bool hidden) { widget->setProperty(hiddenProperty, hidden); }

bool Accessibility::isHidden(const QWidget* widget) { return widget->property(hiddenProperty).toBool(); }

void Accessibility::announce(QWidget* widget, const QString& text) {
    if (widget->accessibleName() == text) return;
    widget->setAccessibleName(text);  // sends the name change itself
    QAccessibleEvent alert(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

}  // namespace arranzo
