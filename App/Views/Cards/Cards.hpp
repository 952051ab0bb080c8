#pragma once

#include <QCheckBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <vector>

#include "Controller/ConnectionModel.hpp"

namespace arranzo {

/// A card over the dimmed window: a column of rows on the modal background, with a rounded
/// border and a shadow. It takes the keyboard focus when shown; Escape runs `cancel`.
class ModalCard : public QWidget {
public:
    ModalCard(const QString& title, int width, std::function<void()> cancel, QWidget* parent = nullptr);

    QVBoxLayout* rows() const { return rows_; }
    void addRow(QWidget* row) { rows_->addWidget(row); }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent*) override;

private:
    QVBoxLayout* rows_;
    std::function<void()> cancel_;
};

/// A card's title: an optional symbol in a colour, then the title in 20 semibold.
QWidget* modalTitle(const QString& title, const char* symbol = nullptr, const QColor& colour = QColor());

/// A card's buttons: an optional cancel button (Escape) and the default action (Return).
class ModalActions : public QWidget {
public:
    ModalActions(const QString& title, std::function<void()> action, const QString& cancelTitle = {},
                 std::function<void()> cancel = {}, QWidget* parent = nullptr);
    QPushButton* actionButton() const { return action_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QPushButton* action_;
    QPushButton* cancel_ = nullptr;
};

/// The question before a layout is written, with the switch that backs up the phone's
/// layout first (on every time the card opens).
class ConfirmWriteCard : public ModalCard {
public:
    ConfirmWriteCard(const QString& title, const QString& message, const QString& actionTitle, std::function<void()> cancel,
                     std::function<void(bool backingUp)> confirm, QWidget* parent = nullptr);
    QCheckBox* backupSwitch() const { return backingUp_; }
    ModalActions* actions() const { return actions_; }

private:
    QCheckBox* backingUp_;
    ModalActions* actions_;
};

/// What a write did, read out: its title, and lines for the backup, the apps iOS brought back,
/// the differences, the refusals or the error.
class ApplyResultView : public QWidget {
public:
    ApplyResultView(const ApplyOutcome& outcome, const std::string& archiveName, QWidget* parent = nullptr);

    static QString title(const ApplyOutcome& outcome);
    /// Every text shown, in order, for tests and accessibility.
    const QStringList& lines() const { return lines_; }

private:
    void line(QWidget* widget, const QString& text);
    QVBoxLayout* column_;
    QStringList lines_;
};

/// The backups to restore from, newest first, with a keyboard: Up and Down choose, Return
/// restores, Delete moves to the Trash, Escape closes.
class BackupListView : public ModalCard {
public:
    BackupListView(const std::vector<gridmoor::Backup>& backups, int selection, std::function<void(int)> select,
                   std::function<void(const gridmoor::Backup&)> pick, std::function<void(const gridmoor::Backup&)> trash,
                   std::function<void()> dismiss, QWidget* parent = nullptr);
    /// The row texts: each backup's saved-at phrase and size.
    QStringList rowTexts() const;
    /// Shows `row` as the selected one and scrolls it into view.
    void setSelection(int row);
    int selection() const { return selection_; }
    ModalActions* actions() const { return actions_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<gridmoor::Backup> backups_;
    int selection_;
    std::function<void(int)> select_;
    std::function<void(const gridmoor::Backup&)> pick_;
    std::function<void(const gridmoor::Backup&)> trash_;
    std::vector<QWidget*> rows_;
    QScrollArea* scroll_ = nullptr;
    ModalActions* actions_ = nullptr;
};

}  // namespace arranzo
