#include "Controller/ScreenState.hpp"

#include <QString>
#include <QUrl>

#include <filesystem>

#include "Localization/Text.hpp"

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
    if (const auto* interrupted = std::get_if<Interrupted>(&value)) return "interrupted " + interrupted->text;
    return "failed " + std::get<Failed>(value).text;
}


std::string CopyResult::summary() const {
    if (error) return *error;
    if (!refused.empty()) {
        std::string text = gridmoor::tr("Not written: ");
        for (std::size_t i = 0; i < refused.size(); ++i) text += (i ? "; " : "") + refused[i].message();
        return text;
    }
    if (!report) return {};
    std::string text;
    if (const std::size_t n = report->removedSinceBackup.size(); n > 0) {
        text = gridmoor::trn("%n app it doesn’t have was left out", "%n apps it doesn’t have were left out", n);
    }
    if (const std::size_t n = report->installedSince.size(); n > 0) {
        if (!text.empty()) text += " · ";
        text += gridmoor::trn("%n app only it has went into a folder", "%n apps only it has went into a folder", n);
    }
    if (!report->isVerified()) {
        return text.empty() ? gridmoor::tr("It shows something other than what was written") : text + " · " + gridmoor::tr("it shows something else");
    }
    return text.empty() ? gridmoor::tr("Everything made it") : text;
}

}  // namespace arranzo
