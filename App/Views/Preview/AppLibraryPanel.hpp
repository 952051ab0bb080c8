#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "LayoutModel/Records.hpp"
#include "Views/Preview/PreviewPainters.hpp"

namespace arranzo {

class IconLibrary;

/// The App Library beside the preview: the phone's installed apps that no page holds, with
/// their icons and names, narrowed by a search field. An app is dragged from it onto a page, a
/// folder or another app as an app of the preview is; Return puts the one picked at the end of
/// the page shown. The panel changes nothing itself: it calls what it was given.
class AppLibraryPanel : public QWidget {
public:
    /// `add` puts an app at the end of the page shown; `close` hides the panel.
    AppLibraryPanel(const IconLibrary* icons, std::function<void(const std::string& bundleId)> add, std::function<void()> close,
                    QWidget* parent = nullptr);

    static constexpr int panelWidth = 272;

    /// What to list: the apps (in their order), or why there are none yet.
    struct Contents {
        std::vector<gridmoor::InstalledApp> apps;
        bool loading = false;
        std::string failure;  // the phone could not say
    };
    void setContents(Contents contents);
    /// Narrows the list to the apps whose name or bundle id holds `text`.
    void setFilter(const QString& text);
    QString filter() const;

    QListWidget* list() const { return list_; }
    QLineEdit* searchField() const { return search_; }
    /// The bundle ids listed now, in order.
    std::vector<std::string> shownIds() const;
    /// The line under the search field: loading, a failure, or why the list is empty.
    QString note() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void iconArrived(const QString& bundleId);
    QIcon iconOf(const std::string& bundleId);

    IconImages images_;
    std::function<void(const std::string&)> add_;
    QLineEdit* search_;
    QLabel* note_;
    QListWidget* list_;
    Contents contents_;
};

}  // namespace arranzo
