// Every screen and card of the window, walked at 1366 × 768 in a longer language (the
// pseudo-language, every text about 40 % longer; German) and in one of other letters
// (Japanese): no label, button, field, backup row or menu shows less than all of its text.
// Run on a virtual display, with the program's style and fonts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QStyleFactory>

#include "Localization/Text.hpp"
#include "Views/Cards/ApplyResultView.hpp"
#include "Views/Cards/BackupListView.hpp"
#include "Views/Cards/ModalCard.hpp"
#include "Views/Connect/OrganizeChoices.hpp"
#include "Views/Shared/Theme.hpp"
#include "Views/Shared/Typography.hpp"
#include "Views/WholeTexts.hpp"
#include "Views/Window/MainWindow.hpp"
#include "Views/WindowFixture.hpp"
#include "support/LayoutBuilders.hpp"

using arranzo::ApplyOutcome;
using arranzo::ConnectView;
using arranzo::test::clipped;
using arranzo::test::phoneA;
using arranzo::test::Window;

namespace {

struct Language {
    const char* name;    // its catalogue
    const char* locale;  // its dates and numbers
};

// The window's content below its menu bar, on a laptop's 1366 × 768 screen.
constexpr int screenWidth = 1366, screenHeight = 768, contentHeight = 744;

class TextsFit : public testing::TestWithParam<Language> {
protected:
    void SetUp() override {
        arranzo::test::qtApp();
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QApplication::setPalette(arranzo::Theme::palette());
        arranzo::Typography::ensureLoaded();
        QApplication::setFont(arranzo::Typography::systemFont(13));
        const std::filesystem::path locale = std::filesystem::path(ARRANZO_BINARY_DIR) / "share" / "arranzo" / "locale";
        ASSERT_EQ(gridmoor::useLanguages({GetParam().name}, locale), GetParam().name) << "no catalogue in " << locale;
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam().locale)));
    }
    void TearDown() override {
        gridmoor::useLanguages({}, {});
        QLocale::setDefault(QLocale::system());
    }
    static void atLaptopSize(Window& w) {
        w.view.resize(screenWidth, contentHeight);
        w.settle();
    }
};

}  // namespace

TEST_P(TextsFit, EveryScreenAndCardShowsItsTextsWhole) {
    // Looking for a phone, and the errors with the longest texts.
    Window searching;
    atLaptopSize(searching);
    EXPECT_EQ(clipped(&searching.view), "") << "searching";
    Window untrusted({phoneA});
    untrusted.transport->openError = gridmoor::DeviceError(gridmoor::DeviceError::Kind::notPaired, "not paired");
    untrusted.model.connection().retry();
    atLaptopSize(untrusted);
    EXPECT_EQ(clipped(&untrusted.view), "") << "untrusted";
    Window unreachable;
    unreachable.transport->listError = gridmoor::DeviceError(gridmoor::DeviceError::Kind::idevice, "cannot reach the USB multiplexing daemon");
    unreachable.model.connection().retry();
    atLaptopSize(unreachable);
    EXPECT_EQ(clipped(&unreachable.view), "") << "no phone daemon";

    // The preview, its organise panel, the App Library, All Pages.
    Window w({phoneA});
    atLaptopSize(w);
    EXPECT_EQ(clipped(&w.view), "") << "preview";
    w.view.toggleOrganizeMenu(ConnectView::OrganizeMenu::primary);
    w.settle();
    ASSERT_NE(w.view.organizePanel(), nullptr);
    EXPECT_GE(w.view.organizePanel()->width(), arranzo::OrganizeChoices::panelWidth());
    EXPECT_FALSE(arranzo::test::outsideItsParents(w.view.organizePanel(), &w.view)) << "organise panel";
    w.view.closeOrganizeMenu();
    w.view.setLibrary(true);
    w.settle();
    EXPECT_EQ(clipped(&w.view), "") << "App Library";
    w.view.setLibrary(false);
    w.view.setAllPages(true);
    w.settle();
    EXPECT_EQ(clipped(&w.view), "") << "All Pages";
    w.view.setAllPages(false);
    w.settle();

    // Organised, offline (the longest line under the preview), and the question before a write.
    w.storeOffline = true;
    w.model.organizer().organize();
    w.settle();
    ASSERT_TRUE(w.model.editor().pendingTarget().has_value());
    EXPECT_EQ(clipped(&w.view), "") << "organised";
    w.model.writer().requestApply();
    w.settle();
    ASSERT_NE(w.view.card(), nullptr);
    EXPECT_EQ(clipped(&w.view), "") << "apply";
    w.press(w.view.card(), Qt::Key_Escape);

    // The result of a write with differences, and of writes that failed.
    const gridmoor::IconState layout = gridmoor::IconState(std::vector<gridmoor::IconList>{{}, {}});
    const gridmoor::IconState written = gridmoor::test::state({{}, {gridmoor::test::folder("Archive", {{gridmoor::test::app("x.one")}})}});
    gridmoor::ApplyReport unverified{std::nullopt, written, layout, {}, {}, {}, {}};
    unverified.backup = arranzo::test::backupAt(QDateTime(QDate(2024, 3, 9), QTime(14, 5, 27)));
    for (int i = 0; i < 3; ++i) {
        unverified.diff.added.push_back("com.example.returned-" + std::to_string(i));
        unverified.diff.missing.push_back("com.example.missing-" + std::to_string(i));
        unverified.diff.moved.push_back("com.example.moved-" + std::to_string(i));
        unverified.diff.reordered.push_back("com.example.reordered-" + std::to_string(i));
        unverified.removedSinceBackup.push_back("com.example.deleted-" + std::to_string(i));
    }
    unverified.installedSince = {"new.one", "new.two"};
    unverified.deletedSince = {"gone.one"};
    const ApplyOutcome outcomes[] = {
        {ApplyOutcome::Applied{unverified}},
        {ApplyOutcome::Failed{gridmoor::tr("Your iPhone isn’t responding.")}},
        {ApplyOutcome::Interrupted{gridmoor::tr("The connection to your iPhone was lost (check the cable)."), unverified.backup, false}},
    };
    for (const ApplyOutcome& outcome : outcomes) {
        arranzo::ModalCard card(arranzo::ApplyResultView::title(outcome), 520, [] {});
        card.addRow(new arranzo::ApplyResultView(outcome, gridmoor::tr("Archive")));
        card.resize(card.width(), card.layout()->totalHeightForWidth(card.width()));
        card.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(clipped(&card), "") << "result " << outcome.id();
    }

    // The backups, beside the preview: from today, yesterday, last year and another phone.
    const auto now = std::chrono::system_clock::now();
    const gridmoor::IconState phone = *w.model.connection().phoneLayout();
    w.store->save(phone.serialize(), now - std::chrono::minutes(5), gridmoor::BackupPhone{phoneA.udid, "Ann’s iPhone"});
    w.store->save(phone.serialize(), now - std::chrono::hours(26), gridmoor::BackupPhone{phoneA.udid, "Ann’s iPhone"});
    w.store->save(phone.serialize(), now - std::chrono::days(400), gridmoor::BackupPhone{phoneA.udid, "Ann’s iPhone"});
    w.store->save(phone.serialize(), now - std::chrono::days(40), gridmoor::BackupPhone{"another-phone", "Ben’s iPhone"});
    w.model.editor().revert();
    w.model.writer().showBackups();
    w.settle();
    w.settle();
    auto* list = dynamic_cast<arranzo::BackupListView*>(w.view.card());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(clipped(&w.view), "") << "backups";
    EXPECT_EQ(list->cutTexts().join(" | ").toStdString(), "") << "backups' rows";
    // In the narrowest window, where a wide list leaves no room beside it, over the preview, whole.
    w.view.resize(w.view.minimumWidth(), contentHeight);
    w.settle();
    EXPECT_FALSE(arranzo::test::outsideItsParents(list, &w.view)) << "backups in the narrowest window";
    EXPECT_EQ(clipped(list), "") << "backups in the narrowest window";

    // The menus: the bar whole at the screen's width, each menu on the screen.
    Window menus({phoneA});
    arranzo::MainWindow window(
        std::make_unique<arranzo::WindowController>(
            arranzo::WindowController::Collaborators{menus.transport, menus.store, &menus.icons,
                                                     [](const std::vector<std::string>&, const arranzo::GenreRequest&) { return gridmoor::GenreMap{}; },
                                                     {},
                                                     {}},
            menus.scheduler),
        false, nullptr);
    window.resize(screenWidth, screenHeight);
    window.show();
    menus.settle();
    EXPECT_LE(window.menuBar()->sizeHint().width(), window.menuBar()->width());
    for (QAction* title : window.menuBar()->actions()) {
        // An Alt key a keyboard types: "編集(&E)" in Japanese.
        const QKeySequence alt = QKeySequence::mnemonic(title->text());
        ASSERT_FALSE(alt.isEmpty()) << title->text().toStdString();
        if (std::string_view(GetParam().name) == "ja") {
            EXPECT_LT(alt[0].key(), 0x80) << title->text().toStdString();
        }
        const QMenu* menu = title->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_LE(menu->sizeHint().width(), screenWidth) << title->text().toStdString();
        EXPECT_LE(menu->sizeHint().height(), screenHeight) << title->text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TextsFit, testing::Values(Language{"qps", "en_US"}, Language{"de", "de_DE"}, Language{"ja", "ja_JP"}),
                         [](const testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });
