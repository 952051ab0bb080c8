// All Pages over the controller on fixture-mini (page 1: a widget, Notes and the folder Tools;
// page 2: Game; the dock: Phone and Mail): selecting with the mouse and the keyboard, dragging
// a selection, a page moved, and the refusals the phone view gives.

#include <QKeyEvent>

#include "Views/WindowFixture.hpp"

using arranzo::AllPagesView;
using arranzo::test::phoneA;
using arranzo::test::Window;
using Strings = std::vector<std::string>;

namespace {

struct AllPages : Window {
    AllPages() : Window({phoneA}) {
        view.resize(1300, 900);
        view.setAllPages(true);
        settle();
        pages = view.allPagesView();
    }
    AllPagesView* pages = nullptr;

    QPointF icon(std::int64_t list, std::int64_t slot) const { return pages->iconRect(list, slot).center(); }
    void click(const QPointF& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        pages->pressAt(at, modifiers);
        pages->releaseAt(at);
    }
    void drag(const QPointF& from, const QPointF& to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        pages->pressAt(from, modifiers);
        pages->moveTo((from + to) / 2);
        pages->moveTo(to);
        pages->releaseAt(to);
        settle();
    }
    Strings page(std::size_t list) const {
        Strings ids;
        for (const auto& item : model.editor().pendingTarget()->lists.at(list)) ids.push_back(item.bundleId().value_or(item.folder() ? "folder" : "w"));
        return ids;
    }
    void key(int code, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, code, modifiers);
        QCoreApplication::sendEvent(pages, &event);
        settle();
    }
};

}  // namespace

TEST(AllPagesView, ShowsEveryPageAndSelectsAsADesktopDoes) {
    AllPages w;
    ASSERT_NE(w.pages, nullptr);
    ASSERT_TRUE(w.pages->isVisible());
    EXPECT_FALSE(w.view.preview()->isVisible());
    EXPECT_EQ(w.pages->pagesPerRow(w.pages->width()), 2);  // both pages side by side, the dock beneath
    EXPECT_GT(w.pages->dockRect().top(), w.pages->pageRect(1).bottom());

    // Click, Ctrl+click across pages, Ctrl+click again to take one back, Shift+click for the run
    // from the last app clicked.
    w.click(w.icon(1, 1));
    EXPECT_EQ(w.pages->selection(), Strings{"com.example.notes"});
    w.click(w.icon(2, 0), Qt::ControlModifier);
    EXPECT_EQ(w.pages->selection(), (Strings{"com.example.notes", "com.example.game"}));
    w.click(w.icon(1, 1), Qt::ControlModifier);
    EXPECT_EQ(w.pages->selection(), Strings{"com.example.game"});
    w.click(w.icon(1, 1));
    w.click(w.icon(2, 0), Qt::ShiftModifier);
    EXPECT_EQ(w.pages->selection(), (Strings{"com.example.notes", "com.example.game"}));
    // A rectangle drawn from empty space takes the apps it touches; a folder is no app to select.
    const QRectF page = w.pages->pageRect(1);
    w.drag(QPointF(page.right() - 4, page.bottom() - 4), w.icon(1, 1));
    EXPECT_EQ(w.pages->selection(), Strings{"com.example.notes"});
    w.click(w.icon(1, 2));  // a folder: opened, and nothing selected
    EXPECT_TRUE(w.pages->selection().empty());
    w.key(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(w.pages->openFolder().has_value());
    // Ctrl+A takes the current page's apps; Escape lets them go; Shift+Right extends.
    w.pages->setCurrentPage(2);
    w.key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.pages->selection(), Strings{"com.example.game"});
    w.key(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(w.pages->selection().empty());
    w.key(Qt::Key_Left, Qt::NoModifier);  // from Notes, the first app: it stays there
    EXPECT_EQ(w.pages->selection(), Strings{"com.example.notes"});
    w.key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(w.pages->selection(), (Strings{"com.example.notes", "com.example.game"}));
    EXPECT_FALSE(w.model.editor().pendingTarget().has_value());  // selecting changes nothing
}

TEST(AllPagesView, DragsASelectionAndPagesAsOneEditEach) {
    AllPages w;
    // Notes and Game, from two pages, onto page 2's empty space: one edit, undone whole.
    w.click(w.icon(1, 1));
    w.click(w.icon(2, 0), Qt::ControlModifier);
    const QRectF second = w.pages->pageRect(2);
    w.drag(w.icon(1, 1), QPointF(second.right() - 10, second.bottom() - 10));
    ASSERT_TRUE(w.model.editor().pendingTarget().has_value());
    EXPECT_EQ(w.model.editor().editCount(), 1);
    EXPECT_EQ(w.page(2), (Strings{"com.example.notes", "com.example.game"}));  // in the selection's order
    EXPECT_EQ(w.page(1), (Strings{"w", "folder"}));
    w.model.editor().undo();
    EXPECT_FALSE(w.model.editor().pendingTarget().has_value());
    w.settle();

    // Onto the dock: refused as in the phone view, nothing changed.
    w.click(w.icon(1, 1));
    w.drag(w.icon(1, 1), w.pages->dockRect().center());
    EXPECT_FALSE(w.model.editor().pendingTarget().has_value());
    EXPECT_EQ(w.model.editor().editMessage(), "Apps can’t be dropped on the Dock.");

    // Page 1 dragged by its number onto page 2, then back with Ctrl+Shift+Left.
    w.drag(w.pages->numberRect(1).center(), w.pages->pageRect(2).center());
    ASSERT_TRUE(w.model.editor().pendingTarget().has_value());
    EXPECT_EQ(w.page(2), (Strings{"w", "com.example.notes", "folder"}));
    EXPECT_EQ(w.pages->currentPage(), 2);
    w.key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.page(1), (Strings{"w", "com.example.notes", "folder"}));

    // One app onto the middle of another: a folder of the two.
    w.click(w.icon(2, 0));
    w.drag(w.icon(2, 0), w.icon(1, 1));
    EXPECT_EQ(w.page(1), (Strings{"w", "folder", "folder"}));
    EXPECT_EQ(w.model.editor().editCount(), 3);
}

// A click on a folder opens it in place over its page: its apps are selected and dragged out or
// about as loose ones are, and apps are dropped into it; a click beside it or Escape shuts it.
TEST(AllPagesView, OpensAFolderInPlace) {
    AllPages w;
    // Page 1: the widget, Notes, Tools (fixture-mini's folder).
    w.click(w.icon(1, 2));
    ASSERT_TRUE(w.pages->openFolder().has_value());
    EXPECT_EQ(*w.pages->openFolder(), (gridmoor::FolderPath{1, 2}));
    EXPECT_FALSE(w.pages->folderRect().isEmpty());
    const QPointF first = w.pages->folderIconRect(0).center();
    EXPECT_EQ(w.pages->hitAt(first).kind, AllPagesView::Hit::Kind::folderItem);

    // Game (page 2) dropped into the folder's room, at its end: one edit.
    w.key(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(w.pages->openFolder().has_value());
    w.click(w.icon(1, 2));
    w.click(w.icon(2, 0));  // beside it: shut, and Game selected
    EXPECT_FALSE(w.pages->openFolder().has_value());
    EXPECT_EQ(w.pages->selection(), Strings{"com.example.game"});
    w.click(w.icon(1, 2));
    const QRectF room = w.pages->folderRect();
    w.drag(w.icon(2, 0), QPointF(room.center().x(), room.bottom() - 8));
    ASSERT_TRUE(w.model.editor().pendingTarget().has_value());
    const auto& tools = *w.model.editor().pendingTarget()->lists[1][2].folder();
    EXPECT_EQ(tools.pages.back().back().bundleId(), "com.example.game");
    EXPECT_EQ(w.model.editor().editCount(), 1);

    // Its first app selected in the folder and dragged out onto Notes' place.
    ASSERT_TRUE(w.pages->openFolder().has_value());
    const std::string inside = *tools.pages.front().front().bundleId();
    w.click(w.pages->folderIconRect(0).center());
    EXPECT_EQ(w.pages->selection(), Strings{inside});
    w.drag(w.pages->folderIconRect(0).center(), QPointF(w.pages->iconRect(1, 1).left() + 2, w.pages->iconRect(1, 1).center().y()));
    EXPECT_EQ(w.page(1)[1], inside);
    EXPECT_EQ(w.model.editor().editCount(), 2);
}

// From the keyboard: Space picks the selection up, the arrows (across pages) and Page Down carry
// it, Space or Return puts it down as one edit; Escape and a click put it back untouched.
TEST(AllPagesView, CarriesASelectionWithTheKeyboard) {
    AllPages w;
    using KeyDrop = AllPagesView::KeyDrop;
    w.click(w.icon(1, 1));  // Notes
    w.key(Qt::Key_Space, Qt::NoModifier);
    ASSERT_TRUE(w.pages->keyDrop().has_value());
    EXPECT_EQ(*w.pages->keyDrop(), (KeyDrop{1, 1}));
    const KeyDrop steps[] = {{1, 2}, {1, 3}, {2, 0}, {2, 1}, {2, 1}};  // the end of page 1, then page 2, and no further
    for (const KeyDrop& expected : steps) {
        w.key(Qt::Key_Right, Qt::NoModifier);
        EXPECT_EQ(*w.pages->keyDrop(), expected) << expected.list << " " << expected.slot;
    }
    w.key(Qt::Key_Space, Qt::NoModifier);
    EXPECT_FALSE(w.pages->keyDrop().has_value());
    EXPECT_EQ(w.page(2), (Strings{"com.example.game", "com.example.notes"}));
    EXPECT_EQ(w.model.editor().editCount(), 1);
    w.model.editor().undo();
    w.settle();

    // Two apps carried, one page down, then put back with Escape: nothing changed.
    w.click(w.icon(1, 1));
    w.click(w.icon(2, 0), Qt::ControlModifier);
    w.key(Qt::Key_Space, Qt::NoModifier);
    w.key(Qt::Key_PageDown, Qt::NoModifier);
    EXPECT_EQ(*w.pages->keyDrop(), (KeyDrop{2, 1}));
    w.key(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(w.pages->keyDrop().has_value());
    EXPECT_FALSE(w.model.editor().pendingTarget().has_value());
    EXPECT_EQ(w.pages->selection(), (Strings{"com.example.notes", "com.example.game"}));

    // Again, to the start of page 1 with Return: both before the widget, in their order.
    w.key(Qt::Key_Space, Qt::NoModifier);
    w.key(Qt::Key_Left, Qt::NoModifier);
    EXPECT_EQ(*w.pages->keyDrop(), (KeyDrop{1, 0}));
    w.key(Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(w.page(1), (Strings{"com.example.notes", "com.example.game", "w", "folder"}));
    EXPECT_EQ(w.model.editor().editCount(), 1);

    // A click while carrying puts the carry down where it was, moving nothing.
    w.key(Qt::Key_Space, Qt::NoModifier);
    ASSERT_TRUE(w.pages->keyDrop().has_value());
    w.click(w.icon(1, 0));
    EXPECT_FALSE(w.pages->keyDrop().has_value());
    EXPECT_EQ(w.model.editor().editCount(), 1);
}
