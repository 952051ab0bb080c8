#include "Views/Window/MainWindow.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>

#include "Localization/Text.hpp"
#include "Views/Shared/Controls.hpp"
#include "Views/Cards/AboutCard.hpp"
#include "Views/Cards/UpdateAnswerCard.hpp"

namespace arranzo {

using Controls::text;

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
        root_->connectView()->showExtraCard(aboutCard([this] { root_->connectView()->closeExtraCard(); }));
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
    view->showExtraCard(updateAnswerCard(answer, [view] { view->closeExtraCard(); }));
}

}  // namespace arranzo
