#include "Views/Window/AcknowledgementsWindow.hpp"

#include <QFile>
#include <QFontDatabase>
#include <QVBoxLayout>

#include "Files/Resources.hpp"
#include "Views/Shared/Controls.hpp"

namespace arranzo {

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

}  // namespace arranzo
