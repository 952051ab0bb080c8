// How backups' times and sizes read.

#include <gtest/gtest.h>

#include "Views/Shared/Formatting.hpp"
#include "Views/WindowFixture.hpp"

using arranzo::test::backupAt;

TEST(Formatting, SavedAtPhrasesAndSizesReadAsAFileManagerWouldSay) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime now(QDate(2024, 3, 9), QTime(18, 0));
    const gridmoor::Backup a = backupAt(QDateTime(QDate(2024, 3, 2), QTime(14, 5, 7)), 1, "a");
    const gridmoor::Backup b = backupAt(QDateTime(QDate(2024, 3, 2), QTime(14, 5, 41)), 2, "b");
    const gridmoor::Backup c = backupAt(QDateTime(QDate(2024, 3, 2), QTime(14, 6, 3)), 3, "c");
    const std::vector<gridmoor::Backup> list{c, b, a};
    EXPECT_EQ(arranzo::Formatting::savedAt(list, a, false, now, english), "Sat, Mar 2, 2:05:07 PM");
    EXPECT_EQ(arranzo::Formatting::savedAt(list, b, false, now, english), "Sat, Mar 2, 2:05:41 PM");
    EXPECT_EQ(arranzo::Formatting::savedAt(list, c, false, now, english), "Sat, Mar 2, 2:06 PM");
    EXPECT_EQ(arranzo::Formatting::savedAt({}, a, false, now, english), "Sat, Mar 2, 2:05 PM");
    const gridmoor::Backup today = backupAt(QDateTime(QDate(2024, 3, 9), QTime(9, 30)));
    const gridmoor::Backup yesterday = backupAt(QDateTime(QDate(2024, 3, 8), QTime(23, 59)));
    const gridmoor::Backup lastYear = backupAt(QDateTime(QDate(2023, 12, 31), QTime(8, 0)));
    EXPECT_EQ(arranzo::Formatting::savedAt(today, false, false, now, english), "Today at 9:30 AM");
    EXPECT_EQ(arranzo::Formatting::savedAt(today, true, false, now, english), "today at 9:30 AM");
    EXPECT_EQ(arranzo::Formatting::savedAt(yesterday, false, true, now, english), "Yesterday at 11:59:00 PM");
    EXPECT_EQ(arranzo::Formatting::savedAt(lastYear, false, false, now, english), "Sun, Dec 31, 2023, 8:00 AM");
    // Other locales: their order, names and clocks; the year only when it is not this year's.
    const struct {
        QLocale locale;
        const char* thisYear;
        const char* lastYear;
    } locales[] = {
        {QLocale(QLocale::German, QLocale::Germany), "Sa., 2. März, 14:05", "So., 31. Dez. 2023, 08:00"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "3月2日(土), 14:05", "2023年12月31日(日), 8:00"},
        {QLocale(QLocale::Spanish, QLocale::Spain), "sáb, 2 de mar, 14:05", "dom, 31 de dic de 2023, 8:00"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "Sat, 2 Mar, 14:05", "Sun, 31 Dec 2023, 08:00"},
    };
    for (const auto& l : locales) {
        EXPECT_EQ(arranzo::Formatting::savedAt({}, a, false, now, l.locale), QString::fromUtf8(l.thisYear)) << l.locale.name().toStdString();
        EXPECT_EQ(arranzo::Formatting::savedAt(lastYear, false, false, now, l.locale), QString::fromUtf8(l.lastYear)) << l.locale.name().toStdString();
    }
    for (const auto& [bytes, text] : {std::pair<std::int64_t, const char*>{0, "Zero KB"}, {1, "1 byte"}, {532, "532 bytes"},
                                      {12'345, "12 KB"}, {1'234'567, "1.2 MB"}, {3'000'000'000, "3.00 GB"}}) {
        EXPECT_EQ(arranzo::Formatting::byteCount(bytes, english), text) << bytes;
    }
}
