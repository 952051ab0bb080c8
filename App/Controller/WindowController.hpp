#pragma once

#include <QObject>

#include <chrono>
#include <optional>

#include "Controller/ConnectionController.hpp"
#include "Controller/ControllerContext.hpp"
#include "Controller/CopyController.hpp"
#include "Controller/DemoController.hpp"
#include "Controller/EditController.hpp"
#include "Controller/OrganizeController.hpp"
#include "Controller/Scheduler.hpp"
#include "Controller/ScreenState.hpp"
#include "Controller/WriteController.hpp"

namespace arranzo {

/// The controller behind one window: a small coordinator of one controller per feature, each in
/// files of its own and each telling when it changed —
///
/// - `connection()`: looking for the phone, opening it, reading its layout and installed apps;
/// - `editor()`: the pending layout with its undo history, and the edits from the preview;
/// - `organizer()`: organising by purpose, colour and name, and the remembered choices;
/// - `writer()`: applying, restoring, the backups and the result card;
/// - `copier()`: copying the layout to the other iPhones connected;
/// - `demoPhone()`: the demo iPhone.
///
/// It keeps what they share (the work under way, the card up, whether the window may act) and
/// re-tells each one's change as its own `changed`. Lives on the UI thread; every device call
/// runs on a worker through the scheduler.
class WindowController final : public QObject {
    Q_OBJECT

public:
    using Collaborators = arranzo::Collaborators;
    using Demo = DemoController::Demo;

    WindowController(Collaborators collaborators, Scheduler& scheduler,
                    std::chrono::steady_clock::duration pollInterval = std::chrono::seconds(2), QObject* parent = nullptr);
    ~WindowController() override;

    ConnectionController& connection() { return connection_; }
    const ConnectionController& connection() const { return connection_; }
    EditController& editor() { return editor_; }
    const EditController& editor() const { return editor_; }
    OrganizeController& organizer() { return organizer_; }
    const OrganizeController& organizer() const { return organizer_; }
    WriteController& writer() { return writer_; }
    const WriteController& writer() const { return writer_; }
    CopyController& copier() { return copier_; }
    const CopyController& copier() const { return copier_; }
    DemoController& demoPhone() { return demo_; }
    const DemoController& demoPhone() const { return demo_; }

    /// A call to the phone is under way: the commands wait.
    bool busy() const { return context_.busy; }
    /// The long-running work in progress, shown in the status area.
    const std::optional<Activity>& activity() const { return context_.activity; }
    /// A write or a restore is on its way to the phone (with its read-back).
    bool writing() const;
    /// The window is to close once the write in progress is done; the status says so.
    bool quitting() const { return context_.quitting; }
    void setQuitting();
    /// The card covering the screen, from every controller's cards.
    std::optional<Modal> modal() const;
    /// Ready, not busy and no card up: the organize and apply commands may start.
    bool canAct() const;
    IconLibrary* icons() const { return context_.collaborators.icons; }
    /// The purpose groups organising sorts into and folders are named after.
    const std::vector<gridmoor::GroupDefinition>& groups() const { return context_.groups; }

    /// Ends the connection and every card of it, for a change of phone daemon.
    void reset();

signals:
    void changed();

private:
    // Declared first: the feature controllers hold a reference to it.
    ControllerContext context_;
    ConnectionController connection_;
    EditController editor_;
    OrganizeController organizer_;
    WriteController writer_;
    CopyController copier_;
    DemoController demo_;
};

}  // namespace arranzo
