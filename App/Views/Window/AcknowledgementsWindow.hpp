#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

namespace arranzo {

/// The notices of what Arranzo ships and links, read once per run; empty when the file is missing.
class AcknowledgementsWindow : public QWidget {
public:
    explicit AcknowledgementsWindow(QWidget* parent = nullptr);
    /// THIRD_PARTY_NOTICES.txt from beside the program (or share/arranzo/ in an installed
    /// prefix); empty when it cannot be read.
    static const QString& notices();
    QPlainTextEdit* text() const { return text_; }

private:
    QPlainTextEdit* text_;
};

}  // namespace arranzo
