#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QStringList>
#include <QWidget>

#include "Controller/ConnectionModel.hpp"

namespace arranzo {

/// Under the preview: what is running, the last refused edit, the proposed layout's summary, or
/// that this is the phone as it is.
class StatusArea : public QWidget {
public:
    explicit StatusArea(QWidget* parent = nullptr);
    void refresh(const ConnectionModel& model);
    /// The texts shown now, for tests.
    QStringList texts() const;
    QProgressBar* progress() const { return progress_; }

private:
    QLabel* activity_;
    QProgressBar* progress_;
    QLabel* title_;
    QWidget* summaryRow_;
    QLabel* detail_;
    QLabel* warning_;
    QLabel* line_;
};

}  // namespace arranzo
