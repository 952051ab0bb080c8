#pragma once

#include <QKeySequence>
#include <QWidget>

#include <functional>
#include <optional>

namespace arranzo {

/// The organize menu's panel: "Organize by Purpose", "Organize by Color", "Sort A–Z" and
/// "Organize into Folders", then the check item "Keep My Folders",
/// chosen with the pointer or the keyboard (Up, Down, Return or Space; Escape closes).
/// Choosing the check item leaves the panel open, its mark turned.
class OrganizeChoices : public QWidget {
public:
    enum class Choice { purpose, color, alphabetical, folders, keepFolders };  // in the order of the rows
    static constexpr int rowHeight = 34, separator = 9;
    /// As wide as its longest title and keys need, at least 290.
    static int panelWidth();

    /// `keepFolders` reads the check item's state each time the panel paints.
    OrganizeChoices(std::function<void(Choice)> choose, std::function<void()> close, std::function<bool()> keepFolders,
                    QWidget* parent = nullptr);
    Choice highlighted() const { return highlighted_; }

    /// Each row's words, shortcut and place, as drawn; what a screen reader reads of it.
    static QString title(Choice choice);
    static QKeySequence keys(Choice choice);
    QRectF rowRect(Choice choice) const;
    bool keepsFolders() const { return keepFolders_ && keepFolders_(); }
    /// Carries out a row, as a click on it does.
    void pick(Choice choice);

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent*) override;

private:
    QRectF visual(const QRectF& r) const;
    std::optional<Choice> rowAt(const QPointF& point) const;
    std::function<void(Choice)> choose_;
    std::function<void()> close_;
    std::function<bool()> keepFolders_;
    Choice highlighted_ = Choice::purpose;
};

}  // namespace arranzo
