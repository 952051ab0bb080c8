#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "LayoutModel/IconItem.hpp"

namespace arranzo {

class IconLibrary;

/// The icon images of one preview, clipped to their rounded shape and scaled once per pixel
/// size and device pixel ratio, so that a repaint only copies pixels.
class IconImages {
public:
    explicit IconImages(const IconLibrary* icons) : icons_(icons) {}
    const IconLibrary* library() const { return icons_; }

    /// The icon of `bundleId` as drawn `pixels` wide at `ratio`, or none while it has no image.
    const QImage* scaled(const std::string& bundleId, int pixels, qreal ratio);
    /// Forgets the scaled copies of one icon (its image changed).
    void forget(const std::string& bundleId);
    /// The phone's wallpaper covering `pixels` (scaled to fill, the overflow cut evenly from both
    /// sides, as the phone fits it), blurred as behind an open folder when `blurred`; none while
    /// the library has no wallpaper to show.
    const QImage* wallpaper(QSize pixels, bool blurred);
    /// Whether the wallpaper is light between `top` and `bottom` (fractions of its height), so
    /// that what the phone draws there in white turns dark, as the phone does; false without one.
    bool lightBehind(double top, double bottom);

private:
    // Drops what was made of a wallpaper the library no longer has.
    void forgetOldWallpaper();

    const IconLibrary* icons_;
    std::map<std::tuple<std::string, int, qreal>, QImage> scaled_;
    std::map<std::tuple<int, int, bool>, QImage> wallpapers_;
    std::map<std::pair<double, double>, bool> light_;
    std::uint64_t wallpaperVersion_ = 0;  // of the library's wallpaper the copies were made from
};

/// The drawings the preview's pieces are made of, each in points at a given place.
namespace PreviewPaint {

/// The Home Screen's wallpaper filling `shape`, a page or the whole screen within `bounds`: the
/// phone's own when `images` has it (blurred, as behind an open folder, when `blurred`), else a
/// deep blue gradient.
void wallpaper(QPainter& painter, const QPainterPath& shape, const QRectF& bounds, IconImages* images = nullptr, bool blurred = false);
/// The phone's frosted material (a folder, a widget, the dock) filling `shape`: a faint shade
/// under white at `white`, so that it shows on a pale wallpaper as on a dark one.
void frosted(QPainter& painter, const QPainterPath& shape, double white);
/// Whether `images` has the phone's wallpaper to draw.
bool hasWallpaper(const IconImages* images);
/// An app icon: its image in the rounded square, or a white placeholder at 18 %.
void appIcon(QPainter& painter, const QRectF& rect, IconImages& images, const std::string& bundleId);
/// A label under an icon: 11 medium, white, one line cut with an ellipsis, with a soft shadow.
void iconLabel(QPainter& painter, const QRectF& rect, const QString& text);
/// Text in `colour` with the labels' soft shadow, in the painter's font.
void shadowedText(QPainter& painter, const QRectF& rect, int flags, const QString& text, const QColor& colour);
// What is drawn in or round an icon takes `iconScale`: the icon's size against an iPhone's 60
// points (`DeviceShape::iconScale`), its corners and what it holds growing with it.

/// A folder's icon: a translucent tile with its first nine items in a 3 × 3 miniature.
void folderIcon(QPainter& painter, const QRectF& rect, const gridmoor::IconItem::Folder& folder, IconImages& images, double iconScale = 1);
/// The ring round the icon a search found: 3 points of the accent colour, just outside it.
void foundRing(QPainter& painter, const QRectF& iconRect, double iconScale = 1);
/// The keyboard's ring round an icon (or, while an app is carried, round the place it would be
/// dropped): white, or the accent colour while carrying, just outside the found ring's place.
void focusRing(QPainter& painter, const QRectF& iconRect, bool carrying, double iconScale = 1);
/// A widget or other item: a dashed outline with the grid symbol.
void otherSlot(QPainter& painter, const QRectF& rect, double iconScale = 1);
/// A widget at its size: a frosted tile with its app's icon (`containerId`, when there is
/// one) and its name in the corner, or the grid symbol when it has neither.
void widget(QPainter& painter, const QRectF& rect, IconImages& images, const std::string& containerId, const QString& name,
            double iconScale = 1);
/// Any item in its icon's square (a widget standing in its block: `inBlock`, in its block's tile).
void item(QPainter& painter, const QRectF& rect, const gridmoor::IconItem& item, bool inBlock, IconImages& images, double iconScale = 1);
/// The label under an item: its name, a widget's own name or "Widget", else its bundle id.
QString label(const gridmoor::IconItem& item);
/// A widget's own name, when its entry has one.
QString widgetName(const gridmoor::IconItem& item);
/// The app a widget belongs to; for a stack, that of the widget it shows first.
std::string widgetContainer(const gridmoor::IconItem& item);
/// `count` dots, centred on `centreX` at `top`, the `current` one white (dark `onLight`).
void pageDots(QPainter& painter, double centreX, double top, int count, int current, bool onLight = false);
/// A platform symbol, centred in `rect`.
void symbol(QPainter& painter, const QRectF& rect, const char* name, double size, QFont::Weight weight, const QColor& colour);

}  // namespace PreviewPaint

}  // namespace arranzo
