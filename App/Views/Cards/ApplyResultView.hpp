#pragma once

#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <string>

#include "Controller/WindowController.hpp"

namespace arranzo {

/// What a write did, read out: its title, and lines for the backup, the apps iOS brought back,
/// the differences, the refusals or the error.
class ApplyResultView : public QWidget {
public:
    /// `device` is the kind written to, which the texts name.
    ApplyResultView(const ApplyOutcome& outcome, const std::string& archiveName,
                    gridmoor::DeviceClass device = gridmoor::DeviceClass::iPhone, QWidget* parent = nullptr);

    static QString title(const ApplyOutcome& outcome);
    /// Every text shown, in order, for tests and accessibility.
    const QStringList& lines() const { return lines_; }

private:
    void line(QWidget* widget, const QString& text);
    QVBoxLayout* column_;
    QStringList lines_;
};

}  // namespace arranzo
