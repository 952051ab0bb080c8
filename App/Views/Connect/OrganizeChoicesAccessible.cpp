#include "Views/Connect/OrganizeChoicesAccessible.hpp"

#include <QWindow>

#include "Views/Connect/OrganizeChoices.hpp"

namespace arranzo {

namespace {

using Choice = OrganizeChoices::Choice;

// One row of the menu: a menu item, the last one a check item.
class Row : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    Row(OrganizeChoicesAccessible* root, Choice choice) : root_(root), choice_(choice) {}

    bool isValid() const override { return root_->menu() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return isValid() ? root_->menu()->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return root_; }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return OrganizeChoices::title(choice_);
        if (kind == QAccessible::Accelerator) return OrganizeChoices::keys(choice_).toString(QKeySequence::NativeText);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRectF local = root_->menu()->rowRect(choice_);
        return QRect(root_->menu()->mapToGlobal(local.topLeft().toPoint()), local.size().toSize());
    }
    QAccessible::Role role() const override { return choice_ == Choice::keepFolders ? QAccessible::CheckBox : QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const OrganizeChoices* menu = root_->menu();
        state.focusable = true;
        state.focused = menu->hasFocus() && menu->highlighted() == choice_;
        state.hotTracked = menu->highlighted() == choice_;
        if (!menu->isVisible()) state.invisible = true;
        if (choice_ == Choice::keepFolders) {
            state.checkable = true;
            state.checked = menu->keepsFolders();
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {choice_ == Choice::keepFolders ? toggleAction() : pressAction()}; }
    void doAction(const QString& name) override {
        if (isValid() && actionNames().contains(name)) root_->menu()->pick(choice_);
    }
    QStringList keyBindingsForAction(const QString&) const override {
        const QKeySequence keys = OrganizeChoices::keys(choice_);
        return keys.isEmpty() ? QStringList() : QStringList{keys.toString(QKeySequence::NativeText)};
    }

private:
    OrganizeChoicesAccessible* root_;
    Choice choice_;
};

constexpr Choice choices[] = {Choice::purpose, Choice::color, Choice::alphabetical, Choice::folders, Choice::keepFolders};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* menu = dynamic_cast<OrganizeChoices*>(object);
    return menu ? new OrganizeChoicesAccessible(menu) : nullptr;
}

}  // namespace

OrganizeChoicesAccessible::OrganizeChoicesAccessible(OrganizeChoices* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}

OrganizeChoicesAccessible::~OrganizeChoicesAccessible() {
    for (const QAccessible::Id id : rows_) {
        if (id) QAccessible::deleteAccessibleInterface(id);
    }
}

void OrganizeChoicesAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

OrganizeChoices* OrganizeChoicesAccessible::menu() const { return dynamic_cast<OrganizeChoices*>(widget()); }

int OrganizeChoicesAccessible::childCount() const { return static_cast<int>(std::size(choices)); }

QAccessibleInterface* OrganizeChoicesAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    QAccessible::Id& id = rows_[static_cast<std::size_t>(index)];
    if (!id) id = QAccessible::registerAccessibleInterface(new Row(const_cast<OrganizeChoicesAccessible*>(this), choices[index]));
    return QAccessible::accessibleInterface(id);
}

int OrganizeChoicesAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (int i = 0; i < childCount(); ++i) {
        if (rows_[static_cast<std::size_t>(i)] && QAccessible::accessibleInterface(rows_[static_cast<std::size_t>(i)]) == child) return i;
    }
    return -1;
}

QAccessibleInterface* OrganizeChoicesAccessible::childAt(int x, int y) const {
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface* row = child(i);
        if (row && row->rect().contains(x, y)) return row;
    }
    return nullptr;
}

}  // namespace arranzo
