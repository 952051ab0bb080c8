// The App Library panel over the controller, on fixture-mini with two apps installed on no
// page (Atlas and Beacon): listed, searched, one added with Return and one dropped into All
// Pages, each one edit; the find field finding an app there opens the panel on it.

#include <QDropEvent>
#include <QMimeData>

#include "Views/Preview/AllPagesView.hpp"
#include "Views/Preview/AppLibraryPanel.hpp"
#include "Views/WindowFixture.hpp"

using arranzo::test::phoneA;
using arranzo::test::Window;
using Strings = std::vector<std::string>;

namespace {

struct Library : Window {
    Library() : Window({phoneA}) {
        std::filesystem::copy(arranzo::test::mini, scratch / "phone", std::filesystem::copy_options::recursive);
        scratch.file("phone/installed-apps.json", R"({"apps": [
            {"bundleId": "com.example.beacon", "name": "Beacon", "version": "1.2"},
            {"bundleId": "com.example.atlas", "name": "Atlas", "version": "3.0"},
            {"bundleId": "com.apple.hidden", "name": "Hidden", "system": true, "hidden": true}]})");
        transport->fixture = scratch / "phone";
        model.connection().retry();  // connected again, to the phone with the list
        view.resize(1300, 900);
        settle();
        EXPECT_EQ(model.connection().phase().kind, arranzo::Phase::Case::ready);
    }
    arranzo::AppLibraryPanel* panel() const { return view.libraryPanel(); }
    Strings page(std::size_t list) const {
        Strings ids;
        const auto& shown = model.editor().pendingTarget() ? *model.editor().pendingTarget() : model.connection().phase().snapshot->layout;
        for (const auto& item : shown.lists.at(list)) ids.push_back(item.bundleId().value_or(item.folder() ? "folder" : "w"));
        return ids;
    }
};

}  // namespace

TEST(AppLibraryPanel, ListsSearchesAndAddsAppsOnNoPage) {
    Library w;
    ASSERT_NE(w.panel(), nullptr);
    EXPECT_FALSE(w.panel()->isVisible());
    w.view.setLibrary(true);
    w.settle();
    ASSERT_TRUE(w.panel()->isVisible());
    EXPECT_EQ(w.panel()->shownIds(), (Strings{"com.example.atlas", "com.example.beacon"}));  // by name; the hidden one left out
    EXPECT_EQ(w.panel()->note(), "2 apps on no page");

    // Searched, then the one left added with Return: at the end of the page shown, one edit.
    w.panel()->setFilter("bea");
    EXPECT_EQ(w.panel()->shownIds(), Strings{"com.example.beacon"});
    EXPECT_EQ(w.panel()->note(), "1 of 2 apps on no page");
    w.press(w.panel()->searchField(), Qt::Key_Return);
    EXPECT_EQ(w.page(1), (Strings{"w", "com.example.notes", "folder", "com.example.beacon"}));
    EXPECT_EQ(w.model.editor().editCount(), 1);
    EXPECT_EQ(w.panel()->note(), "No app matches “bea”.");
    w.panel()->setFilter("");
    EXPECT_EQ(w.panel()->shownIds(), Strings{"com.example.atlas"});
    w.model.editor().undo();
    w.settle();
    EXPECT_EQ(w.panel()->shownIds(), (Strings{"com.example.atlas", "com.example.beacon"}));

    // Dropped into All Pages before Notes, as a drag from the panel drops it.
    w.view.setAllPages(true);
    w.settle();
    arranzo::AllPagesView* pages = w.view.allPagesView();
    const QRectF notes = pages->iconRect(1, 1);
    QMimeData mime;
    mime.setText("com.example.atlas");
    QDropEvent drop(QPointF(notes.left() + 2, notes.center().y()), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // As Qt delivers a drag: it enters, then drops.
    QDragEnterEvent enter(QPoint(qRound(notes.left() + 2), qRound(notes.center().y())), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pages, &enter);
    QCoreApplication::sendEvent(pages, &drop);
    w.settle();
    EXPECT_EQ(w.page(1), (Strings{"w", "com.example.atlas", "com.example.notes", "folder"}));
    EXPECT_EQ(w.panel()->shownIds(), Strings{"com.example.beacon"});
    EXPECT_EQ(w.model.editor().editCount(), 1);

    // Closed by its own button's action; the find field opens it again on an app found there.
    w.view.setLibrary(false);
    EXPECT_FALSE(w.panel()->isVisible());
    w.view.showFind();
    w.view.findField()->setText("beac");
    emit w.view.findField()->textEdited("beac");
    w.settle();
    EXPECT_TRUE(w.panel()->isVisible());
    EXPECT_EQ(w.panel()->filter(), "beac");
    EXPECT_EQ(w.view.findStatus(), "In the App Library");
}
