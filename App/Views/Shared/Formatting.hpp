#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <vector>

#include "LayoutModel/Records.hpp"

namespace arranzo {

/// How backups' times and sizes read, in the user's locale.
namespace Formatting {

/// When a backup was saved: "Today at 3:41 PM" (or "today at …" in the middle of a sentence),
/// "Yesterday at …", otherwise "Sat, Mar 8, 2:05 PM", with the year only when it is not this
/// year's; with seconds when asked.
QString savedAt(const gridmoor::Backup& backup, bool midSentence, bool seconds, const QDateTime& now = QDateTime::currentDateTime(),
                const QLocale& locale = QLocale());

/// The same among a list: with seconds when another backup of the list was saved in the same
/// minute, so that the two can be told apart.
QString savedAt(const std::vector<gridmoor::Backup>& among, const gridmoor::Backup& backup, bool midSentence,
                const QDateTime& now = QDateTime::currentDateTime(), const QLocale& locale = QLocale());

/// A file size as a file manager shows it: "Zero KB", "532 bytes", "12 KB", "1.2 MB".
QString byteCount(std::int64_t bytes, const QLocale& locale = QLocale());

}  // namespace Formatting

}  // namespace arranzo
