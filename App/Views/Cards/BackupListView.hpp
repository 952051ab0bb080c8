#pragma once

#include <QListView>
#include <QStringList>

#include <functional>
#include <vector>

#include "LayoutModel/Records.hpp"
#include "Views/Cards/ModalActions.hpp"
#include "Views/Cards/ModalCard.hpp"

namespace arranzo {

/// The backups to restore from, newest first, with a keyboard: Up and Down choose, Return
/// restores, Delete moves to the Trash, Escape closes. The list draws only the rows in view, so
/// that it opens as fast on thousands of backups as on a few.
class BackupListView : public ModalCard {
public:
    BackupListView(const std::vector<gridmoor::Backup>& backups, int selection, std::function<void(int)> select,
                   std::function<void(const gridmoor::Backup&)> pick, std::function<void(const gridmoor::Backup&)> trash,
                   std::function<void()> dismiss, QWidget* parent = nullptr);
    /// The row texts: each backup's saved-at phrase and size.
    QStringList rowTexts() const;
    /// The texts of the rows that do not fit their room in the row and are drawn cut short.
    QStringList cutTexts() const;
    /// The phone connected now: the rows of other phones' backups, and of those that name none,
    /// say which phone they are from.
    void setConnectedPhone(const std::string& udid);
    /// Shows `row` as the selected one and scrolls it into view.
    void setSelection(int row);
    int selection() const { return selection_; }
    ModalActions* actions() const { return actions_; }
    /// The list of rows, for tests and accessibility.
    QListView* list() const { return list_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<gridmoor::Backup> backups_;
    int selection_;
    std::function<void(int)> select_;
    std::function<void(const gridmoor::Backup&)> pick_;
    std::function<void(const gridmoor::Backup&)> trash_;
    class Rows;
    Rows* rows_ = nullptr;
    QListView* list_ = nullptr;
    ModalActions* actions_ = nullptr;
};

}  // namespace arranzo
