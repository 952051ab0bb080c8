#include "Views/Connect/StatusArea.hpp"

#include "Localization/Text.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Views/Shared/Accessibility.hpp"
#include "Views/Shared/Controls.hpp"
#include "Views/Shared/Theme.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

using Controls::text;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QString activityText(const Activity& activity) {
    switch (activity.kind) {
        case Activity::Case::analyzingColors:
            if (activity.total == 0) return text("Analyzing icon colors…");
            return q(gridmoor::formatText(gridmoor::tr("Analyzing icon colors… %1/%2"),
                                          {gridmoor::numberText(activity.done), gridmoor::numberText(activity.total)}));
        case Activity::Case::reading: return text("Reading your Home Screen…");
        case Activity::Case::lookingUp: return text("Looking up your apps on the App Store…");
        case Activity::Case::sorting: return text("Sorting your apps…");
        case Activity::Case::applying: return text("Writing to your iPhone…");
        case Activity::Case::restoring: return text("Restoring the backup…");
        case Activity::Case::waitingForWriter: return text("Arranzo is writing to this iPhone; trying again when it is done");
        case Activity::Case::copying:
            return q(gridmoor::trn("Copying the layout to %n other iPhone…", "Copying the layout to %n other iPhones…",
                                   static_cast<std::uint64_t>(activity.total)));
    }
    return {};
}

}  // namespace

StatusArea::StatusArea(std::function<void()> cancelLookup, QWidget* parent) : QWidget(parent) {
    setFixedSize(420, 80);
    Accessibility::install();
    Accessibility::setRole(this, QAccessible::StatusBar);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addStretch();
    activity_ = Controls::label({}, 13, QFont::Normal, Theme::secondaryText());
    activity_->setAlignment(Qt::AlignCenter);
    activityRow_ = new QWidget;
    auto* activityRow = new QHBoxLayout(activityRow_);
    activityRow->setContentsMargins(0, 0, 0, 0);
    activityRow->setSpacing(10);
    activityRow->addStretch();
    activityRow->addWidget(activity_);
    cancel_ = Controls::borderedButton(text("Cancel"));
    cancel_->setAccessibleDescription(text("Sort now without the App Store"));
    QObject::connect(cancel_, &QPushButton::clicked, this, [cancelLookup = std::move(cancelLookup)] {
        if (cancelLookup) cancelLookup();
    });
    activityRow->addWidget(cancel_);
    activityRow->addStretch();
    progress_ = new QProgressBar;
    progress_->setTextVisible(false);
    progress_->setFixedHeight(6);
    progress_->setStyleSheet(QStringLiteral("QProgressBar { background: rgba(255,255,255,0.12); border: none; border-radius: 3px; }"
                                            "QProgressBar::chunk { background: %1; border-radius: 3px; }")
                                 .arg(Theme::accent().name()));
    warning_ = Controls::label({}, 13, QFont::Normal, Theme::danger());
    warning_->setAlignment(Qt::AlignCenter);
    title_ = Controls::label({}, 13, QFont::DemiBold);
    title_->setAlignment(Qt::AlignCenter);
    summaryRow_ = new QWidget;
    auto* row = new QHBoxLayout(summaryRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch();
    auto* dot = Controls::symbol("circle.fill", 7, Theme::pending());
    dot->setFixedHeight(QFontMetrics(Typography::systemFont(13)).height());  // beside the first line when the text wraps
    row->addWidget(dot, 0, Qt::AlignTop);
    detail_ = Controls::label({}, 13, QFont::Normal, Theme::secondaryText());
    // A long note (apps sorted offline, edits) wraps inside the area rather than running off it.
    detail_->setWordWrap(true);
    detail_->setMaximumWidth(width() - 7 - row->spacing() - 8);
    row->addWidget(detail_);
    row->addStretch();
    line_ = Controls::label(text("This is your iPhone’s Home Screen right now."), 13, QFont::Normal, Theme::secondaryText());
    line_->setAlignment(Qt::AlignCenter);
    for (QWidget* w : std::initializer_list<QWidget*>{activityRow_, progress_, warning_, title_, summaryRow_, line_}) layout->addWidget(w);
    layout->addStretch();
}

void StatusArea::refresh(const WindowController& model) {
    for (QWidget* w : std::initializer_list<QWidget*>{activityRow_, progress_, warning_, title_, summaryRow_, line_}) w->hide();
    if (const auto& activity = model.activity()) {
        const bool iPad = model.connection().geometry().device == gridmoor::DeviceClass::iPad;
        activity_->setText(model.quitting() && model.writing()
                               ? (iPad ? text("Finishing the write to your iPad…") : text("Finishing the write to your iPhone…"))
                               : activity->kind == Activity::Case::applying && iPad ? text("Writing to your iPad…") : activityText(*activity));
        const bool measured = activity->kind == Activity::Case::analyzingColors && activity->total >= 1;
        progress_->setRange(0, measured ? activity->total : 0);
        if (measured) progress_->setValue(activity->done);
        cancel_->setVisible(activity->kind == Activity::Case::lookingUp && !model.quitting());
        activityRow_->show();
        progress_->show();
    } else if (const auto& look = model.writer().backupLook()) {
        line_->setText(q(look->line));  // what a restore of the backup shown changes
        line_->show();
    } else if (const auto& message = model.editor().editMessage()) {
        warning_->setText(*Typography::symbol("exclamationmark.triangle.fill") + "  " + q(*message));
        warning_->setFont(Typography::systemFont(13));
        warning_->show();
    } else if (const auto summary = model.editor().pendingSummary()) {
        title_->setText(q(summary->title));
        detail_->setText(q(summary->detail));
        // A wrapping label is laid out narrow; it is as wide as its text, up to the area's width.
        detail_->setMinimumWidth(std::min(detail_->fontMetrics().horizontalAdvance(detail_->text()) + 1, detail_->maximumWidth()));
        title_->show();
        summaryRow_->show();
    } else {
        line_->setText(model.connection().geometry().device == gridmoor::DeviceClass::iPad ? text("This is your iPad’s Home Screen right now.")
                                                                                            : text("This is your iPhone’s Home Screen right now."));
        line_->show();
    }
    Accessibility::announce(this, texts().join(" "));
}

QStringList StatusArea::texts() const {
    QStringList texts;
    for (QLabel* label : {activity_, warning_, title_, detail_, line_}) {
        if (label->isVisibleTo(this)) texts << label->text();
    }
    return texts;
}

}  // namespace arranzo
