#include "Views/Window/MainWindow.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFontDatabase>
#include <QMenuBar>
#include <QUrl>
#include <QVBoxLayout>

#include "Files/Resources.hpp"
#include "Localization/Text.hpp"
#include "Views/Shared/Controls.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

using Controls::text;

AppCommands::AppCommands(ConnectionModel* model, QObject* parent) : QObject(parent), model_(model) {
    const auto action = [this](const char* title, QKeySequence keys, std::function<void(ConnectionModel&)> run) {
        auto* a = new QAction(text(title), this);
        if (!keys.isEmpty()) a->setShortcut(keys);
        QObject::connect(a, &QAction::triggered, this, [this, run] {
            if (model_) run(*model_);
        });
        return a;
    };
    reload = action("Reload", QKeySequence(Qt::CTRL | Qt::Key_R), [](ConnectionModel& m) { m.read(); });
    organizeByPurpose = action("Organize by Purpose", QKeySequence(Qt::CTRL | Qt::Key_O), [](ConnectionModel& m) { m.organize(); });
    organizeByColor = action("Organize by Color", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), [](ConnectionModel& m) { m.organizeByColor(); });
    newPage = action("New Page", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), [](ConnectionModel& m) { m.addPage(); });
    sortAlphabetically = action("Sort A–Z", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O), [](ConnectionModel& m) { m.organizeAlphabetically(); });
    apply = action("Apply to iPhone…", QKeySequence(Qt::CTRL | Qt::Key_Return), [](ConnectionModel& m) { m.requestApply(); });
    revert = action("Revert", {}, [](ConnectionModel& m) { m.revert(); });
    undo = action("Undo", QKeySequence::Undo, [](ConnectionModel& m) { m.undo(); });
    redo = action("Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [](ConnectionModel& m) { m.redo(); });
    restore = action("Restore from Backup…", {}, [](ConnectionModel& m) { m.showBackups(); });
    if (model_) QObject::connect(model_, &ConnectionModel::changed, this, [this] { refresh(); });
    refresh();
}

void AppCommands::refresh() {
    const bool canAct = model_ && model_->canAct();
    const bool pending = canAct && model_->pendingTarget().has_value();
    for (QAction* a : {reload, organizeByPurpose, organizeByColor, sortAlphabetically, newPage, restore}) a->setEnabled(canAct);
    apply->setEnabled(pending);
    revert->setEnabled(pending);
    undo->setEnabled(model_ && model_->canUndo());
    redo->setEnabled(model_ && model_->canRedo());
}

AcknowledgementsWindow::AcknowledgementsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(Controls::text("Acknowledgements"));
    setObjectName("acknowledgements");
    setMinimumSize(520, 360);
    resize(640, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    text_ = new QPlainTextEdit(notices());
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setFrameShape(QFrame::NoFrame);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    text_->setFont(mono);
    text_->document()->setDocumentMargin(16);
    layout->addWidget(text_);
}

const QString& AcknowledgementsWindow::notices() {
    static const QString text = [] {
        QFile file(QString::fromStdString((gridmoor::resourceDirectory() / "THIRD_PARTY_NOTICES.txt").string()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return text;
}

MainWindow::MainWindow(std::unique_ptr<ConnectionModel> model, bool reduceMotion, UpdateChecker* updates, QWidget* parent)
    : QMainWindow(parent), updates_(updates) {
    setWindowTitle("Arranzo");
    resize(600, 1118);
    root_ = new RootView(std::move(model), reduceMotion);
    setCentralWidget(root_);
    commands_ = new AppCommands(&root_->model(), this);

    QMenu* iphone = menuBar()->addMenu(text("iPhone"));
    iphone->addAction(commands_->reload);
    iphone->addSeparator();
    iphone->addAction(commands_->organizeByPurpose);
    iphone->addAction(commands_->organizeByColor);
    iphone->addAction(commands_->sortAlphabetically);
    iphone->addSeparator();
    iphone->addAction(commands_->apply);
    iphone->addAction(commands_->revert);
    iphone->addAction(commands_->undo);
    iphone->addAction(commands_->redo);
    iphone->addAction(commands_->newPage);
    iphone->addSeparator();
    iphone->addAction(commands_->restore);

    QMenu* help = menuBar()->addMenu(text("Help"));
    checkForUpdates_ = help->addAction(text("Check for Updates…"));
    QObject::connect(checkForUpdates_, &QAction::triggered, this, [this] {
        if (updates_) updates_->check([self = QPointer<MainWindow>(this)](const UpdateAnswer& answer) {
                if (self) self->showUpdateAnswer(answer);
            });
    });
    const auto refreshUpdates = [this] { checkForUpdates_->setEnabled(updates_ && updates_->canCheck()); };
    if (updates_) QObject::connect(updates_, &UpdateChecker::changed, this, refreshUpdates);
    refreshUpdates();
    QObject::connect(help->addAction(text("Acknowledgements")), &QAction::triggered, this, [this] { showAcknowledgements(); });
    QObject::connect(help->addAction(text("About Arranzo")), &QAction::triggered, this, [this] {
        auto* card = new ModalCard("Arranzo", 420, [this] { root_->connectView()->closeExtraCard(); });
        card->addRow(modalTitle("Arranzo " + QCoreApplication::applicationVersion()));
        card->addRow(Controls::label(text("Tidies the Home Screen of an iPhone plugged into this computer."), 13, QFont::Normal,
                                     Theme::secondaryText()));
        card->addRow(new ModalActions(text("OK"), [this] { root_->connectView()->closeExtraCard(); }));
        root_->connectView()->showExtraCard(card);
    });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    ConnectionModel& model = root_->model();
    if (!model.writing()) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    if (model.quitting()) return;
    model.setQuitting();
    // Closes for real once the write and its read-back are done, or have failed.
    QObject::connect(&model, &ConnectionModel::changed, this, [this] {
        if (!root_->model().writing()) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
}

void MainWindow::showAcknowledgements() {
    if (!acknowledgements_) {
        acknowledgements_ = new AcknowledgementsWindow(this);
        acknowledgements_->setAttribute(Qt::WA_DeleteOnClose);
    }
    acknowledgements_->show();
    acknowledgements_->raise();
    acknowledgements_->activateWindow();
}

void MainWindow::showUpdateAnswer(const UpdateAnswer& answer) {
    ConnectView* view = root_->connectView();
    const auto close = [view] { view->closeExtraCard(); };
    auto* card = new ModalCard(text("Check for Updates"), 480, close);
    if (const auto* newer = std::get_if<UpdateAnswer::Newer>(&answer.value)) {
        const Release release = newer->release;
        card->addRow(modalTitle(QString::fromStdString(gridmoor::formatText(gridmoor::tr("Arranzo %1 is available."), {release.version})),
                                "checkmark.circle.fill", Theme::accent()));
        if (!release.notes.empty()) card->addRow(Controls::label(QString::fromStdString(release.notes), 13, QFont::Normal, Theme::secondaryText()));
        card->addRow(new ModalActions(
            text("Open Download Page"),
            [close, url = release.downloadPage] {
                QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
                close();
            },
            text("Not Now"), close));
    } else if (const auto* failed = std::get_if<UpdateAnswer::Failed>(&answer.value)) {
        card->addRow(modalTitle(text("Couldn’t check for updates"), "exclamationmark.triangle.fill", Theme::pending()));
        card->addRow(Controls::label(QString::fromStdString(failed->reason), 13, QFont::Normal, Theme::secondaryText()));
        card->addRow(new ModalActions(text("OK"), close));
    } else {
        card->addRow(modalTitle(text("Arranzo is up to date."), "checkmark.circle.fill", Theme::success()));
        card->addRow(Controls::label(QString::fromStdString(gridmoor::formatText(gridmoor::tr("You have version %1."),
                                                                               {QCoreApplication::applicationVersion().toStdString()})),
                                     13, QFont::Normal, Theme::secondaryText()));
        card->addRow(new ModalActions(text("OK"), close));
    }
    view->showExtraCard(card);
}

}  // namespace arranzo
