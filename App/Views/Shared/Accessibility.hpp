#pragma once

#include <QAccessible>
#include <QString>
#include <QWidget>

namespace arranzo {

/// What screen readers are told: roles for the views' own widgets, widgets kept out of the tree
/// a screen reader walks (the screen dimmed under a card), and texts announced as they change.
namespace Accessibility {

/// A painted control that works as a button: a screen reader finds it as one (with
/// `setRole(widget, QAccessible::Button)`) and may press it.
class Pressable {
public:
    virtual ~Pressable() = default;
    /// What a click does; nothing while it cannot be pressed.
    virtual void press() = 0;
    virtual bool canPress() const = 0;
};

/// Makes the views' accessibility known to Qt, and has Return and Enter press the focused push
/// or tool button as Space does (outside a dialog Qt leaves Return to the window); once per
/// process, before the first view.
void install();

/// Gives `widget` the role a screen reader reads for it (a plain widget is a "client").
void setRole(QWidget* widget, QAccessible::Role role);

/// Keeps `widget` and everything in it out of the accessibility tree, or lets it back in.
void setHidden(QWidget* widget, bool hidden);
bool isHidden(const QWidget* widget);

/// Tells a screen reader that `widget`'s name changed to `text`, and asks it to read it out.
void announce(QWidget* widget, const QString& text);

}  // namespace Accessibility

}  // namespace arranzo
