#include "Controller/ScreenState.hpp"

#include <QString>
#include <QUrl>

#include <filesystem>

namespace arranzo {

std::string ApplyOutcome::id() const {
    const auto written = [](const gridmoor::ApplyReport& report) {
        if (report.backup) {
            const QString path = QString::fromStdString(std::filesystem::absolute(report.backup->url).string());
            return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toStdString();
        }
        return "written " + std::to_string(report.expected.allBundleIds().size());
    };
    if (const auto* applied = std::get_if<Applied>(&value)) return written(applied->report);
    if (const auto* restored = std::get_if<Restored>(&value)) return written(restored->report);
    if (const auto* refused = std::get_if<Refused>(&value)) {
        std::string text = "refused [";
        for (std::size_t i = 0; i < refused->violations.size(); ++i) {
            if (i > 0) text += "; ";
            text += std::string(refused->violations[i].caseName()) + ": " + refused->violations[i].message();
        }
        return text + "]";
    }
    return "failed " + std::get<Failed>(value).text;
}


}  // namespace arranzo
