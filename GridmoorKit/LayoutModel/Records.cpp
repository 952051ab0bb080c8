#include "LayoutModel/Records.hpp"

#include "Localization/Text.hpp"

namespace gridmoor {

std::string phoneChangedSummary(const ApplyReport& report, const std::string& archiveName) {
    std::string text;
    if (const std::size_t n = report.installedSince.size(); n > 0) {
        text = formatText(tr(n == 1 ? "%1 app installed since was put in %2" : "%1 apps installed since were put in %2"),
                          {std::to_string(n), archiveName});
    }
    if (const std::size_t n = report.deletedSince.size(); n > 0) {
        if (!text.empty()) text += " · ";
        text += formatText(tr(n == 1 ? "%1 deleted app left out" : "%1 deleted apps left out"), {std::to_string(n)});
    }
    return text;
}

}  // namespace gridmoor
