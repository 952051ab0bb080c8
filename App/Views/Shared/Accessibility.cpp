#include "Views/Shared/Accessibility.hpp"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVariant>

namespace arranzo {

namespace {

const char* const roleProperty = "arranzoAccessibleRole";
const char* const hiddenProperty = "arranzoAccessibleHidden";

// A widget with its given role, whose tree leaves out the children kept from screen readers.
class ViewAccessible : public QAccessibleWidget {
public:
    ViewAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    // A painted button: pressed as a click presses it, and unavailable while it cannot be.
    QStringList actionNames() const override {
        if (dynamic_cast<Accessibility::Pressable*>(widget())) return {pressAction()};
        return QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        auto* pressable = dynamic_cast<Accessibility::Pressable*>(widget());
        if (pressable && name == pressAction()) return pressable->press();
        QAccessibleWidget::doAction(name);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (const auto* pressable = dynamic_cast<const Accessibility::Pressable*>(widget()); pressable && !pressable->canPress()) {
            state.disabled = true;
        }
        return state;
    }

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

// Return and Enter press the focused push or tool button, as Space does: people who use the
// keyboard press Return, and outside a dialog Qt gives it to no button.
class ReturnPressesButtons : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || (!qobject_cast<QPushButton*>(button) && !qobject_cast<QToolButton*>(button))) return false;
        if (!button->hasFocus() || !button->isEnabled() || !button->isVisible()) return false;
        if (!key->isAutoRepeat()) button->click();
        return true;
    }
};

}  // namespace

void Accessibility::install() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        if (qApp) qApp->installEventFilter(new ReturnPressesButtons(qApp));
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
