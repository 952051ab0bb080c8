#pragma once

#include <QAccessibleWidget>

#include <array>

namespace arranzo {

class OrganizeChoices;

/// What a screen reader finds in the Organize menu, which is painted in one piece: a menu with
/// an item for each row, named as drawn, with its shortcut, the check item's state, and the
/// press that carries it out.
class OrganizeChoicesAccessible : public QAccessibleWidget {
public:
    explicit OrganizeChoicesAccessible(OrganizeChoices* menu);
    ~OrganizeChoicesAccessible() override;

    /// Makes Qt ask this class for every Organize menu.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    OrganizeChoices* menu() const;

private:
    mutable std::array<QAccessible::Id, 5> rows_{};
};

}  // namespace arranzo
