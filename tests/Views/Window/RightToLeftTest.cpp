// A right-to-left window (Arabic): the window mirrors, the phone keeps the order it shows its
// pages in.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QStyle>

#include "Views/Cards/BackupListView.hpp"
#include "Views/Connect/OrganizeChoices.hpp"
#include "Views/Preview/AppLibraryPanel.hpp"
#include "Views/Preview/PhonePreviewView.hpp"
#include "Views/WindowFixture.hpp"

using arranzo::test::Window;

namespace {

struct RightToLeft {
    RightToLeft() {
        arranzo::test::qtApp();
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    }
    ~RightToLeft() { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }
};

int leftOf(QWidget* widget, QWidget* in) { return widget->mapTo(in, QPoint(0, 0)).x(); }
int rightOf(QWidget* widget, QWidget* in) { return leftOf(widget, in) + widget->width(); }

}  // namespace

TEST(RightToLeft, TheWindowMirrorsAndThePhoneKeepsItsOrder) {
    const RightToLeft direction;
    Window w({arranzo::test::phoneA});
    w.view.resize(1366, 768);
    w.model.organizer().organizeAlphabetically();
    w.settle();
    QWidget* view = &w.view;

    // The action bar reads from the right: Revert, Organize, then Apply at the left.
    ASSERT_TRUE(w.view.applyButton()->isVisible());
    EXPECT_LT(rightOf(w.view.applyButton(), view), leftOf(w.view.organizeButton(), view));
    EXPECT_LT(rightOf(w.view.organizeButton(), view), leftOf(w.view.revertButton(), view));
    // The header: the phone's name at the right, its buttons at the left.
    QLabel* title = nullptr;
    for (QLabel* label : w.view.findChildren<QLabel*>()) {
        if (label->isVisible() && label->text() == w.view.headerTitle()) title = label;
    }
    ASSERT_NE(title, nullptr);
    EXPECT_GT(rightOf(title, view), w.view.width() - 40);
    // Its text from the right, though the phone's name is in Latin letters.
    ASSERT_FALSE(title->text().front().script() == QChar::Script_Arabic);
    const QRect drawn = QStyle::alignedRect(Qt::LeftToRight, title->alignment(), QSize(title->fontMetrics().horizontalAdvance(title->text()), 1),
                                            title->contentsRect());
    EXPECT_GE(drawn.left(), title->width() / 2) << title->text().toStdString();
    EXPECT_LT(rightOf(w.view.restoreButton(), view), w.view.width() / 2);

    // The App Library at the left of the preview.
    w.view.setLibrary(true);
    w.settle();
    ASSERT_NE(w.view.libraryPanel(), nullptr);
    ASSERT_TRUE(w.view.libraryPanel()->isVisible());
    EXPECT_LE(rightOf(w.view.libraryPanel(), view), leftOf(w.view.preview(), view));

    // The phone draws as the phone does: everything in it left to right, its pages in order.
    EXPECT_TRUE(w.view.preview()->isLeftToRight());
    for (QWidget* part : w.view.preview()->findChildren<QWidget*>()) EXPECT_TRUE(part->isLeftToRight()) << part->metaObject()->className();
    // Pixel for pixel as in a left-to-right window: the time at the left, names where the phone puts them.
    w.view.preview()->setFixedTime(QTime(9, 41));
    const QImage mirroredWindow = w.view.preview()->grab().toImage();
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    w.settle();
    EXPECT_TRUE(w.view.preview()->grab().toImage() == mirroredWindow);
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    w.settle();

    // The organise panel stays on its button, the backups' list stands at the right.
    w.view.toggleOrganizeMenu(arranzo::ConnectView::OrganizeMenu::primary);
    w.settle();
    ASSERT_NE(w.view.organizePanel(), nullptr);
    EXPECT_TRUE(w.view.organizePanel()->isRightToLeft());
    w.view.toggleOrganizeMenu(arranzo::ConnectView::OrganizeMenu::primary);
    w.settle();
    w.model.editor().revert();
    w.store->save(w.model.connection().phoneLayout()->serialize(), std::chrono::system_clock::now() - std::chrono::hours(1),
                  gridmoor::BackupPhone{arranzo::test::phoneA.udid, "Ann’s iPhone"});
    w.model.writer().showBackups();
    w.settle();
    w.settle();
    auto* list = dynamic_cast<arranzo::BackupListView*>(w.view.card());
    ASSERT_NE(list, nullptr);
    EXPECT_GE(leftOf(list, view), w.view.content()->geometry().right());
    EXPECT_EQ(w.view.content()->geometry().left(), 0);
}
