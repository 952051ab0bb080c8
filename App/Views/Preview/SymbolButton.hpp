#pragma once


#include <QColor>
#include <QFont>

#include <functional>

#include "Views/Shared/Accessibility.hpp"
#include "Views/Shared/PhonePart.hpp"

namespace arranzo {

/// A symbol as a borderless button, dimmed or hidden when disabled.
class SymbolButton : public PhonePart, public Accessibility::Pressable {
public:
    SymbolButton(QWidget* parent, double scale, const char* symbol, double size, QFont::Weight weight, QColor colour,
                 double disabledOpacity, double enabledOpacity = 1.0);

    void setEnabledState(bool enabled);
    bool enabledState() const { return enabled_; }
    std::function<void()> onClick;
    void press() override;
    bool canPress() const override { return enabled_ && isEnabled(); }
    /// Called when a drag enters the enabled button; the drop itself is always refused.
    std::function<void()> onDragEnter;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;

private:
    const char* symbol_;
    double size_;
    QFont::Weight weight_;
    QColor colour_;
    double disabledOpacity_, enabledOpacity_;
    bool enabled_ = true;
};

}  // namespace arranzo
