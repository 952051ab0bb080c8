#pragma once

#include <QAccessibleWidget>

#include <cstdint>
#include <map>
#include <utility>

namespace arranzo {

class AllPagesView;

/// What a screen reader finds in All Pages, which is painted in one piece: a list for every page
/// ("Page 2 of 6") and the dock, and in each an item for every icon, folder and widget, named as
/// in the phone view and marked selected as the view shows it. The parts are made when asked for
/// and kept by place, so that a reader holding one still finds what stands there now.
class AllPagesAccessible : public QAccessibleWidget {
public:
    explicit AllPagesAccessible(AllPagesView* view);
    ~AllPagesAccessible() override;

    /// Makes Qt ask this class for every All Pages view.
    static void install();
    /// The part for page `list` (0: the dock), or for its item `slot`; `slot` −1 is the list itself.
    QAccessibleInterface* part(std::int64_t list, std::int64_t slot);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    AllPagesView* view() const;

private:
    std::map<std::pair<std::int64_t, std::int64_t>, QAccessible::Id> parts_;
};

}  // namespace arranzo
