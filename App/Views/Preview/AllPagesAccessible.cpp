#include "Views/Preview/AllPagesAccessible.hpp"

#include <QWindow>

#include <algorithm>

#include "Localization/Text.hpp"
#include "Views/Preview/AllPagesView.hpp"
#include "Views/Preview/IconSlotView.hpp"

namespace arranzo {

namespace {

// A page, the dock, or one item of them: found by its place in the view each time it is asked,
// so that it never holds on to an item the layout no longer has.
class Part : public QAccessibleInterface {
public:
    Part(AllPagesAccessible* root, std::int64_t list, std::int64_t slot) : root_(root), list_(list), slot_(slot) {}

    bool isValid() const override {
        const AllPagesView* view = root_->view();
        if (!view) return false;
        const auto lists = static_cast<std::int64_t>(view->iconState().lists.size());
        if (list_ < 0 || list_ >= lists) return false;
        if (isList()) return true;
        const std::vector<std::int64_t> shown = view->shownSlots(list_);
        return std::find(shown.begin(), shown.end(), slot_) != shown.end();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        const AllPagesView* view = root_->view();
        return view ? view->window()->windowHandle() : nullptr;
    }

    QAccessibleInterface* parent() const override { return isList() ? root_ : root_->part(list_, -1); }
    int childCount() const override { return isList() && isValid() ? static_cast<int>(root_->view()->shownSlots(list_).size()) : 0; }
    QAccessibleInterface* child(int index) const override {
        if (!isList() || !isValid()) return nullptr;
        const std::vector<std::int64_t> shown = root_->view()->shownSlots(list_);
        return index >= 0 && index < static_cast<int>(shown.size()) ? root_->part(list_, shown[static_cast<std::size_t>(index)]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* part = dynamic_cast<const Part*>(child);
        if (!isList() || !part || part->list_ != list_ || !isValid()) return -1;
        const std::vector<std::int64_t> shown = root_->view()->shownSlots(list_);
        const auto found = std::find(shown.begin(), shown.end(), part->slot_);
        return found == shown.end() ? -1 : static_cast<int>(found - shown.begin());
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* item = child(i);
            if (item && item->rect().contains(x, y)) return item;
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name || !isValid()) return {};
        const AllPagesView* view = root_->view();
        const auto pages = static_cast<std::int64_t>(view->iconState().pages().size());
        if (isList()) {
            if (list_ == 0) return QString::fromStdString(gridmoor::tr("Dock"));
            return QString::fromStdString(gridmoor::formatText(gridmoor::tr("Page %1 of %2"), {gridmoor::numberText(list_), gridmoor::numberText(pages)}));
        }
        const gridmoor::IconItem& item = view->iconState().lists[static_cast<std::size_t>(list_)][static_cast<std::size_t>(slot_)];
        const std::string name = IconSlotView::spokenName(item).toStdString();
        if (list_ == 0) return QString::fromStdString(gridmoor::formatText(gridmoor::tr("%1, in the Dock"), {name}));
        const auto& at = view->position(list_, slot_);
        return QString::fromStdString(gridmoor::formatText(gridmoor::tr("%1, page %2, row %3, column %4"),
                                                           {name, gridmoor::numberText(list_), gridmoor::numberText(at.row + 1), gridmoor::numberText(at.column + 1)}));
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) return {};
        const AllPagesView* view = root_->view();
        const QRectF local = isList() ? (list_ == 0 ? view->dockRect() : view->pageRect(list_)) : view->itemRect(list_, slot_);
        return QRect(view->mapToGlobal(local.topLeft().toPoint()), local.size().toSize());
    }
    QAccessible::Role role() const override { return isList() ? QAccessible::List : QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const AllPagesView* view = root_->view();
        if (!view->isVisible()) state.invisible = true;
        if (!view->isVisible() || !view->visibleRegion().intersects(rect().translated(-view->mapToGlobal(QPoint())))) state.offscreen = true;
        if (isList()) return state;
        const gridmoor::IconItem& item = view->iconState().lists[static_cast<std::size_t>(list_)][static_cast<std::size_t>(slot_)];
        if (const auto* app = item.app(); app && list_ >= 1) {
            state.selectable = true;
            state.focusable = true;
            const std::vector<std::string> selection = view->selection();
            state.selected = std::find(selection.begin(), selection.end(), app->bundleId) != selection.end();
            state.focused = view->hasFocus() && view->focusedApp() == app->bundleId;
        }
        if (item.folder()) state.expandable = true;
        return state;
    }

private:
    bool isList() const { return slot_ < 0; }

    AllPagesAccessible* root_;
    std::int64_t list_;
    std::int64_t slot_;
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* view = dynamic_cast<AllPagesView*>(object);
    return view ? new AllPagesAccessible(view) : nullptr;
}

}  // namespace

AllPagesAccessible::AllPagesAccessible(AllPagesView* view) : QAccessibleWidget(view, QAccessible::Pane) {}

AllPagesAccessible::~AllPagesAccessible() {
    for (const auto& [place, id] : parts_) QAccessible::deleteAccessibleInterface(id);
}

void AllPagesAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

AllPagesView* AllPagesAccessible::view() const { return static_cast<AllPagesView*>(widget()); }

QAccessibleInterface* AllPagesAccessible::part(std::int64_t list, std::int64_t slot) {
    const auto found = parts_.find({list, slot});
    if (found != parts_.end()) return QAccessible::accessibleInterface(found->second);
    auto* made = new Part(this, list, slot);
    parts_.emplace(std::pair{list, slot}, QAccessible::registerAccessibleInterface(made));
    return made;
}

// The pages in order, then the dock.
int AllPagesAccessible::childCount() const { return static_cast<int>(view()->iconState().lists.size()); }

QAccessibleInterface* AllPagesAccessible::child(int index) const {
    const int lists = childCount();
    if (index < 0 || index >= lists) return nullptr;
    return const_cast<AllPagesAccessible*>(this)->part(index == lists - 1 ? 0 : index + 1, -1);
}

int AllPagesAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (int i = 0; i < childCount(); ++i) {
        if (this->child(i) == child) return i;
    }
    return -1;
}

QAccessibleInterface* AllPagesAccessible::childAt(int x, int y) const {
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface* list = child(i);
        if (list && list->rect().contains(x, y)) return list;
    }
    return nullptr;
}

}  // namespace arranzo
