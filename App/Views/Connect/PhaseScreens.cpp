#include "Views/Connect/PhaseScreens.hpp"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "Controller/ConnectionController.hpp"
#include "Views/Shared/Controls.hpp"
#include "Views/Shared/Spinner.hpp"
#include "Views/Shared/Theme.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

using Controls::text;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A column of fixed width, centred in its own area.
QWidget* centred(QWidget* column) {
    auto* area = new QWidget;
    auto* outer = new QVBoxLayout(area);
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    return area;
}

QWidget* column(int width, int spacing = 12) {
    auto* widget = new QWidget;
    widget->setFixedWidth(width);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

QLabel* heading(const QString& title) {
    auto* label = Controls::label(title, 20, QFont::DemiBold);
    label->setAccessibleName(title);
    return label;
}

// A numbered step of the connect guide.
QWidget* step(int number, const QString& words) {
    class Number : public QWidget {
    public:
        explicit Number(int n) : n_(n) { setFixedSize(20, 20); }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::accent());
            painter.drawEllipse(rect());
            painter.setPen(Qt::white);
            painter.setFont(Typography::systemFont(12, QFont::Bold));
            painter.drawText(rect(), Qt::AlignCenter, QString::number(n_));
        }

    private:
        int n_;
    };
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new Number(number), 0, Qt::AlignTop);
    layout->addWidget(Controls::label(words), 1);
    return row;
}

}  // namespace

QWidget* PhaseScreens::progress(const QString& title, const QString& detail) {
    QWidget* card = column(380);
    auto* layout = static_cast<QVBoxLayout*>(card->layout());
    card->setMaximumWidth(380);
    card->setMinimumWidth(0);
    layout->addWidget(new Spinner, 0, Qt::AlignHCenter);
    auto* line = heading(title);
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);
    if (!detail.isEmpty()) {
        auto* words = Controls::label(detail, 13, QFont::Normal, Theme::secondaryText());
        words->setAlignment(Qt::AlignCenter);
        layout->addWidget(words);
    }
    return centred(card);
}

QWidget* PhaseScreens::guide(bool daemonUnreachable, QWidget*& daemonLine, const std::function<void()>& tryDemo) {
    QWidget* guide = column(380);
    auto* layout = static_cast<QVBoxLayout*>(guide->layout());
    layout->addWidget(new Spinner, 0, Qt::AlignLeft);
    layout->addWidget(heading(text("Looking for your iPhone or iPad…")));
    layout->addWidget(step(1, text("Connect your iPhone or iPad to this Mac with a USB cable.")));
    layout->addWidget(step(2, text("Unlock it.")));
    layout->addWidget(step(3, text("When “Trust This Computer?” appears on it, tap Trust and enter your passcode.")));
    layout->addWidget(Controls::label(text("If you tapped Don’t Trust, unplug the cable and plug it back in."), 12, QFont::Normal,
                                      Theme::secondaryText()));
    daemonLine = Controls::label(q(ConnectionController::daemonUnreachableAdvice()), 12, QFont::Normal, Theme::pending());
    daemonLine->setVisible(daemonUnreachable);
    layout->addWidget(daemonLine);
    if (tryDemo) {
        // Below the steps and apart from them: for someone with no iPhone at hand.
        layout->addSpacing(16);
        layout->addWidget(Controls::label(text("No iPhone at hand? The demo iPhone shows what Arranzo does, and nothing you do to it "
                                               "touches a real phone."),
                                          12, QFont::Normal, Theme::secondaryText()));
        auto* demo = Controls::borderedButton(text("Try the Demo iPhone"));
        demo->setIcon(Controls::symbolIcon("iphone", 16, Theme::text()));
        QObject::connect(demo, &QPushButton::clicked, demo, tryDemo);
        layout->addWidget(demo, 0, Qt::AlignLeft);
    }
    return centred(guide);
}

QWidget* PhaseScreens::choice(const std::vector<gridmoor::DeviceInfo>& devices,
                              const std::function<void(const gridmoor::DeviceInfo&)>& connect) {
    QWidget* list = column(380);
    auto* layout = static_cast<QVBoxLayout*>(list->layout());
    layout->addWidget(heading(text("Choose an iPhone or iPad to connect")));
    QPushButton* first = nullptr;
    for (const gridmoor::DeviceInfo& device : devices) {
        auto* row = new QPushButton;
        row->setMinimumHeight(40);
        row->setCursor(Qt::PointingHandCursor);
        row->setStyleSheet(QStringLiteral("QPushButton { background: rgba(255,255,255,0.03); border: 1px solid rgba(255,255,255,0.12);"
                                          " border-radius: 8px; padding: 8px 12px; text-align: left; }"
                                          "QPushButton:hover { background: rgba(255,255,255,0.08); }"));
        auto* inner = new QVBoxLayout(row);
        inner->setContentsMargins(12, 8, 12, 8);
        inner->setSpacing(2);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(13);
        auto* udid = Controls::label({}, 13);
        udid->setFont(mono);
        udid->setWordWrap(false);
        udid->setText(QFontMetrics(mono).elidedText(q(device.udid), Qt::ElideMiddle, 330));
        udid->setAccessibleName(q(device.udid));
        inner->addWidget(udid);
        inner->addWidget(Controls::label(device.isUSB ? text("USB") : text("Network"), 12, QFont::Normal, Theme::secondaryText()));
        row->setMinimumHeight(std::max(40, inner->sizeHint().height()));
        QObject::connect(row, &QPushButton::clicked, row, [connect, device] { connect(device); });
        layout->addWidget(row);
        if (!first) first = row;
    }
    QWidget* area = centred(list);
    if (first) first->setFocus();  // Space takes the first phone; Tab goes on to the next
    return area;
}

QWidget* PhaseScreens::failure(const std::string& message, const std::optional<std::string>& hint, const std::function<void()>& retry) {
    QWidget* card = column(380);
    auto* layout = static_cast<QVBoxLayout*>(card->layout());
    layout->addWidget(Controls::symbol("exclamationmark.triangle.fill", 32, Theme::pending()), 0, Qt::AlignHCenter);
    auto* title = heading(q(message));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    if (hint) {
        auto* words = Controls::label(q(*hint), 13, QFont::Normal, Theme::secondaryText());
        words->setAlignment(Qt::AlignCenter);
        layout->addWidget(words);
    }
    auto* again = Controls::prominentButton(text("Try Again"));
    again->setDefault(true);
    again->setAutoDefault(true);
    QObject::connect(again, &QPushButton::clicked, again, retry);
    layout->addWidget(again, 0, Qt::AlignHCenter);
    QWidget* area = centred(card);
    again->setFocus();
    return area;
}

}  // namespace arranzo
