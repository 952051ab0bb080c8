#include "Views/Shared/Formatting.hpp"

#include <QRegularExpression>

#include <chrono>
#include <cmath>

#include "Localization/Text.hpp"

namespace arranzo {

namespace {

QString text(const char* english) { return QString::fromStdString(gridmoor::tr(english)); }

QDateTime localTime(const gridmoor::BackupDate& date) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms);
}

// The hour with an AM/PM marker when the locale uses one, and the minute (and the second).
QString clock(const QTime& time, bool seconds, const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!seconds) format.remove(QRegularExpression(QStringLiteral("[:.]?s+(\\.z+)?")));  // the C locale's short form has them
    if (seconds && !format.contains('s')) {
        const qsizetype minutes = format.lastIndexOf("mm");
        if (minutes >= 0) format.insert(minutes + 2, ":ss");
    }
    return locale.toString(time, format);
}

// The day as the locale writes it, shortened: its long format ("dddd, d. MMMM yyyy") with short
// day and month names, and without the year when it is this year's.
QString dayText(const QDate& date, bool withYear, const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.replace(QStringLiteral("dddd"), QStringLiteral("ddd")).replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    if (!withYear) {
        // The year stands first ("yyyy年M月d日") or last ("d 'de' MMMM 'de' yyyy", "MMMM d, yyyy").
        static const QRegularExpression first(QStringLiteral("^y+[年년]?\\s*")), last(QStringLiteral("[\\s,،]*('[^']*'\\s*)?y+$"));
        format.remove(first).remove(last);
    }
    // A day name run into the date ("M月d日ddd") reads as the phone writes it, in brackets.
    static const QRegularExpression runIn(QStringLiteral("([^\\s,،'])ddd$"));
    format.replace(runIn, QStringLiteral("\\1(ddd)"));
    return locale.toString(date, format);
}

}  // namespace

QString Formatting::savedAt(const gridmoor::Backup& backup, bool midSentence, bool seconds, const QDateTime& now, const QLocale& locale) {
    const QDateTime when = localTime(backup.date);
    const QDate day = when.date(), today = now.date();
    if (day == today || day == today.addDays(-1)) {
        const bool isToday = day == today;
        const QString word = midSentence ? (isToday ? text("today") : text("yesterday")) : (isToday ? text("Today") : text("Yesterday"));
        return QString::fromStdString(gridmoor::formatText(gridmoor::tr("%1 at %2"), {word.toStdString(),
                                                                                    clock(when.time(), seconds, locale).toStdString()}));
    }
    // Translators: a day, then a time of that day: "Sat, Mar 2, 2:05 PM".
    return QString::fromStdString(gridmoor::formatText(gridmoor::tr("%1, %2"), {dayText(day, day.year() != today.year(), locale).toStdString(),
                                                                                 clock(when.time(), seconds, locale).toStdString()}));
}

QString Formatting::savedAt(const std::vector<gridmoor::Backup>& among, const gridmoor::Backup& backup, bool midSentence,
                            const QDateTime& now, const QLocale& locale) {
    const auto minute = [](const gridmoor::Backup& b) {
        const QDateTime t = localTime(b.date);
        return std::pair(t.date(), QTime(t.time().hour(), t.time().minute()));
    };
    bool seconds = false;
    for (const gridmoor::Backup& other : among) {
        if (other == backup) continue;
        if (minute(other) == minute(backup)) seconds = true;
    }
    return savedAt(backup, midSentence, seconds, now, locale);
}

QString Formatting::byteCount(std::int64_t bytes, const QLocale& locale) {
    if (bytes == 0) return text("Zero KB");
    if (bytes == 1) return text("1 byte");
    if (bytes < 1000) return QString::fromStdString(gridmoor::formatText(gridmoor::tr("%1 bytes"), {locale.toString(bytes).toStdString()}));
    const double value = static_cast<double>(bytes);
    const auto in = [](const char* unit, const QString& number) { return QString::fromStdString(gridmoor::formatText(gridmoor::tr(unit), {number.toStdString()})); };
    if (value < 1e6) return in(gridmoor::trLater("%1 KB"), locale.toString(std::round(value / 1e3)));
    if (value < 1e9) return in(gridmoor::trLater("%1 MB"), locale.toString(value / 1e6, 'f', 1));
    return in(gridmoor::trLater("%1 GB"), locale.toString(value / 1e9, 'f', 2));
}

}  // namespace arranzo
