#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "Controller/WindowController.hpp"

namespace arranzo {

/// Under the preview: what is running, the last refused edit, the proposed layout's summary, or
/// that this is the phone as it is.
class StatusArea : public QWidget {
public:
    /// `cancelLookup` is the Cancel beside an App Store lookup under way.
    explicit StatusArea(std::function<void()> cancelLookup = {}, QWidget* parent = nullptr);
    void refresh(const WindowController& model);
    /// The texts shown now, for tests.
    QStringList texts() const;
    QProgressBar* progress() const { return progress_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QLabel* activity_;
    QWidget* activityRow_;
    QPushButton* cancel_;
    QProgressBar* progress_;
    QLabel* title_;
    QWidget* summaryRow_;
    QLabel* detail_;
    QLabel* warning_;
    QLabel* line_;
};

}  // namespace arranzo
