#include "LayoutModel/Records.hpp"

#include "Localization/Text.hpp"

namespace gridmoor {

std::string phoneChangedSummary(const ApplyReport& report, const std::string& archiveName) {
    std::string text;
    if (const std::size_t n = report.installedSince.size(); n > 0) {
        text = formatText(trn("%n app installed since was put in %1", "%n apps installed since were put in %1", n), {archiveName});
    }
    if (const std::size_t n = report.deletedSince.size(); n > 0) {
        if (!text.empty()) text += " · ";
        text += trn("%n deleted app left out", "%n deleted apps left out", n);
    }
    return text;
}

}  // namespace gridmoor
