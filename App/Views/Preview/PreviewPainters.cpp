/*
 * Paints the parts of the phone preview, from app icons and folders to wallpaper, labels, rings
 * and page dots. item() chooses the painter for an item of the layout. appIcon() and wallpaper()
 * work out how many device pixels their rectangle covers and ask IconImages for a picture of that
 * very size, so that it is copied and not resampled. IconImages keeps those pictures and hands out
 * pointers into its caches, which hold only until the entry is dropped. Where no picture can be
 * had, a plain rounded shape or a gradient is painted instead.
 */
#include "Views/Preview/PreviewPainters.hpp"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Controller/IconLibrary.hpp"
#include "Localization/Text.hpp"
#include "Views/Shared/ContinuousCorners.hpp"
#include "Views/Shared/PhonePart.hpp"
#include "Views/Shared/Theme.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

namespace {

// The corner radius as a share of the icon's side, so that corners keep their shape at any size.
constexpr double radiusPerPoint = PhoneMetrics::iconRadius / PhoneMetrics::iconSize;

}  // namespace

const QImage* IconImages::scaled(const std::string& bundleId, int pixels, qreal ratio) {
    const auto key = std::tuple(bundleId, pixels, ratio);
    // A kept copy is returned before the library is asked, so a changed icon shows only once
    // forget() has dropped its copies.
    if (const auto found = scaled_.find(key); found != scaled_.end()) return &found->second;
    if (!icons_ || pixels <= 0) return nullptr;
    const std::optional<QImage> original = icons_->image(bundleId);
    // Nothing is stored for a missing picture, so the next paint asks again and an icon that comes
    // later is picked up.
    if (!original || original->isNull()) return nullptr;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the clip below leaves the corners untouched.
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is moved into the cache.
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const QRectF square(0, 0, pixels, pixels);
        p.setClipPath(continuousRoundedRect(square, pixels * radiusPerPoint));
        p.drawImage(square, original->scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    // Keeps the image's size in plain pixels: appIcon() does the conversion itself, through the
    // rectangle it draws into.
    image.setDevicePixelRatio(1);
    return &scaled_.emplace(key, std::move(image)).first->second;
}

void IconImages::forget(const std::string& bundleId) {
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        // Goes through the whole cache, as an app may have a copy for each size and ratio. erase()
        // gives the next entry, since the erased iterator can no longer be advanced.
        it = std::get<0>(it->first) == bundleId ? scaled_.erase(it) : std::next(it);
    }
}

namespace {

// Down to a sixteenth and back up, smoothly, in steps: the phone's soft blur behind a folder,
// made once per size.
QImage blurredCopy(const QImage& image) {
    QImage small = image;
    for (int step = 0; step < 2; ++step) {
        // 400 pixels become 100, then 25, and the way back goes through 100 again. At least one
        // pixel is kept, because scaling to an empty size gives a null image.
        small = small.scaled((small.size() / 4).expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return small.scaled(image.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

void IconImages::forgetOldWallpaper() {
    // Reads `icons_` unchecked, so callers come here only after they have found a wallpaper. They
    // must also come before looking into either cache, or they would find results of the old
    // picture.
    if (icons_->wallpaperVersion() == wallpaperVersion_) return;
    wallpapers_.clear();
    // The lightness was measured on the same picture, so it goes out of date together with the
    // copies.
    light_.clear();
    wallpaperVersion_ = icons_->wallpaperVersion();
}

const QImage* IconImages::wallpaper(QSize pixels, bool blurred) {
    const QImage* original = icons_ ? icons_->wallpaper() : nullptr;
    if (!original || original->isNull() || pixels.isEmpty()) return nullptr;
    forgetOldWallpaper();
    const auto key = std::tuple(pixels.width(), pixels.height(), blurred);
    if (const auto found = wallpapers_.find(key); found != wallpapers_.end()) return &found->second;
    // This drops pictures already handed out, so a pointer from here is good only until the next
    // call.
    if (wallpapers_.size() >= 8) wallpapers_.clear();  // the sizes of a window resized meanwhile
    // Covers the whole target and then cuts out the middle: a picture of 1000 × 2000 for a target
    // of 300 × 400 is scaled to 300 × 600 and loses 100 rows at the top and 100 at the bottom.
    QImage covered = original->scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    covered = covered.copy((covered.width() - pixels.width()) / 2, (covered.height() - pixels.height()) / 2, pixels.width(), pixels.height());
    if (blurred) covered = blurredCopy(covered);
    covered.setDevicePixelRatio(1);
    return &wallpapers_.emplace(key, std::move(covered)).first->second;
}

bool IconImages::lightBehind(double top, double bottom) {
    const QImage* original = icons_ ? icons_->wallpaper() : nullptr;
    if (!original || original->isNull()) return false;
    forgetOldWallpaper();
    const auto key = std::pair(top, bottom);
    if (const auto found = light_.find(key); found != light_.end()) return found->second;
    // A coarse look is enough: the mean lightness of a grid of points across the band.
    const int first = std::clamp(static_cast<int>(top * original->height()), 0, original->height() - 1);
    const int last = std::clamp(static_cast<int>(bottom * original->height()), first, original->height() - 1);
    double sum = 0;
    int points = 0;
    // A band with 80 rows between first and last is read at every tenth row. The step is at least
    // 1, as a short band would otherwise give 0 and the loop would not end.
    for (int y = first; y <= last; y += std::max(1, (last - first) / 8)) {
        for (int x = 0; x < original->width(); x += std::max(1, original->width() / 24)) {
            sum += qGray(original->pixel(x, y));
            ++points;
        }
    }
    // qGray runs from 0 to 255, so the band counts as light when its mean is above two thirds of
    // that.
    return light_[key] = points > 0 && sum / points > 170;
}

void PreviewPaint::appIcon(QPainter& painter, const QRectF& rect, IconImages& images, const std::string& bundleId) {
    // Drawn in device pixels, from a copy made at exactly this size. The device's pixel ratio is
    // the scale between the painter's logical and device coordinates: when a widget is drawn
    // into an image, its painter's device is the widget, whose own ratio may be the screen's.
    const QTransform toDevice = painter.transform();
    const QRectF device = toDevice.mapRect(rect);
    const qreal logicalScale = toDevice.m11();
    // On a screen of ratio 2 with the painter scaled by 1.5, the device scale is 3 and 3 / 1.5
    // gives 2 again. An icon 40 wide then maps to 60, which is 120 pixels.
    const qreal ratio = logicalScale > 0 ? painter.deviceTransform().m11() / logicalScale
                                         : (painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    const int pixels = qRound(device.width() * ratio);
    // Moved or scaled only: under a rotation the mapped rectangle is merely the box around the
    // icon, and a copy laid into it would stand upright.
    if (toDevice.type() <= QTransform::TxScale) {
        if (const QImage* image = images.scaled(bundleId, pixels, ratio)) {
            painter.save();
            painter.resetTransform();
            // The size comes from the whole number of pixels and not from `rect`, so that each
            // pixel of the copy meets one of the device.
            painter.drawImage(QRectF(device.topLeft(), QSizeF(pixels / ratio, pixels / ratio)), *image);
            painter.restore();
            return;
        }
    }
    painter.fillPath(continuousRoundedRect(rect, rect.width() * radiusPerPoint), Theme::white(0.18));
}

void PreviewPaint::shadowedText(QPainter& painter, const QRectF& rect, int flags, const QString& text, const QColor& colour) {
    // A soft shadow, as the phone's: the text spread round by most of a point and a little more
    // below, faint each time; hardly seen on a dark wallpaper, it keeps white text readable on a
    // pale one. Never less than a pixel round: on a small phone a point is less.
    const double scale = painter.deviceTransform().m11();
    // At a device scale of 0.5 this is 1.1 / 0.5 = 2.2, and at a scale of 2 it stays at 1. The pen
    // set below is not restored, and the font must already be set by the caller.
    const double spread = scale > 0 ? std::max(1.0, 1.1 / scale) : 1.0;
    painter.setPen(Theme::black(0.2));
    // The copies overlap, so the shadow is darkest close to the letters and fades outwards
    // although each copy is equally faint.
    for (const QPointF offset : {QPointF(-0.7, 0), QPointF(0.7, 0), QPointF(0, -0.6), QPointF(-0.5, 0.5), QPointF(0.5, 0.5),
                                 QPointF(-0.5, -0.4), QPointF(0.5, -0.4), QPointF(0, 0.8), QPointF(0, 1.2)}) {
        painter.drawText(rect.translated(offset * spread), flags, text);
    }
    painter.setPen(colour);
    painter.drawText(rect, flags, text);
}

void PreviewPaint::iconLabel(QPainter& painter, const QRectF& rect, const QString& text) {
    const QFont font = Typography::systemFont(PhoneMetrics::labelSize, QFont::Medium);
    painter.setFont(font);
    // Measured with the very font that paints it, since the cut would otherwise not match the
    // width.
    shadowedText(painter, rect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width()),
                 Qt::white);
}

// Two flat layers, a thin dark one under a white one of the given strength. Nothing behind the
// shape is blurred here.
void PreviewPaint::frosted(QPainter& painter, const QPainterPath& shape, double white) {
    painter.fillPath(shape, Theme::black(0.08));
    painter.fillPath(shape, Theme::white(white));
}

bool PreviewPaint::hasWallpaper(const IconImages* images) { return images && images->library() && images->library()->wallpaper(); }

// `bounds` sizes and places the picture, and `shape` only cuts a part out of it. Shapes painted
// with the same bounds therefore show parts that fit together.
void PreviewPaint::wallpaper(QPainter& painter, const QPainterPath& shape, const QRectF& bounds, IconImages* images, bool blurred) {
    // Made at the pixels it covers on the device and filled one to one from a whole pixel, which
    // the painter copies rather than resamples.
    const QTransform world = painter.transform();
    const qreal logicalScale = world.m11();
    const qreal ratio = logicalScale > 0 ? painter.deviceTransform().m11() / logicalScale
                                         : (painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    const QRectF logical = world.mapRect(bounds);
    // No picture is asked for under a rotation or shear, where it could not be copied pixel for
    // pixel; the gradient below takes its place.
    const QImage* image = images && world.type() <= QTransform::TxScale && ratio > 0
                              ? images->wallpaper((logical.size() * ratio).toSize(), blurred)
                              : nullptr;
    if (image) {
        QBrush brush(*image);
        // A left edge at 10.3 with ratio 2 is pixel 20.6, rounded to 21 and so moved to 10.5. The
        // scale applies before the shift and makes one pixel of the picture one pixel of the
        // device.
        brush.setTransform(QTransform::fromTranslate(std::round(logical.left() * ratio) / ratio, std::round(logical.top() * ratio) / ratio)
                               .scale(1 / ratio, 1 / ratio));
        painter.save();
        painter.resetTransform();
        // The painter's transform is reset, so the shape is mapped by hand into the coordinates
        // the brush is set in.
        painter.fillPath(world.map(shape), brush);
        painter.restore();
        return;
    }
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgbF(0.16f, 0.20f, 0.38f));
    gradient.setColorAt(1, QColor::fromRgbF(0.07f, 0.08f, 0.16f));
    painter.fillPath(shape, gradient);
}

void PreviewPaint::folderIcon(QPainter& painter, const QRectF& rect, const gridmoor::IconItem::Folder& folder, IconImages& images,
                              double iconScale) {
    frosted(painter, continuousRoundedRect(rect, PhoneMetrics::iconRadius * iconScale), 0.28);
    // An empty folder still shows its plate, and front() below needs a page.
    if (folder.pages.empty()) return;
    // The icon shows the first items of its first page in a miniature of its own, 3 × 3 on every
    // device, whatever the folder's grid.
    constexpr std::size_t across = 3;
    // At an icon scale of 1 the paddings, three tiles and two gaps add up to 7 + 40 + 6 + 7 = 60
    // across.
    const double padding = 7 * iconScale, spacing = 3 * iconScale, mini = 40.0 / across * iconScale;
    const auto& items = folder.pages.front();
    for (std::size_t i = 0; i < items.size() && i < across * across; ++i) {
        // Filled row by row: item 5 goes to the third column (5 % 3 = 2) of the second row (5 / 3
        // = 1).
        const double x = rect.left() + padding + static_cast<double>(i % across) * (mini + spacing);
        const double y = rect.top() + padding + static_cast<double>(i / across) * (mini + spacing);
        const QRectF cell(x, y, mini, mini);
        if (const auto* app = items[i].app()) {
            appIcon(painter, cell, images, app->bundleId);
        } else {
            // Whatever is not an app gets a plain tile.
            painter.fillPath(continuousRoundedRect(cell, 3 * iconScale), Theme::white(0.30));
        }
    }
}

void PreviewPaint::foundRing(QPainter& painter, const QRectF& iconRect, double iconScale) {
    constexpr double line = 3, gap = 2;
    // A pen's line is centred on its path, so half of it lies inside: at 2 + 1.5 = 3.5 out, a gap
    // of 2 stays free around the icon. The radius grows by the same amount, which keeps the ring
    // parallel to the corners.
    const double outset = gap + line / 2;
    painter.save();
    painter.setPen(QPen(Theme::accent(), line));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(iconRect.adjusted(-outset, -outset, outset, outset), PhoneMetrics::iconRadius * iconScale + outset));
    painter.restore();
}

void PreviewPaint::focusRing(QPainter& painter, const QRectF& iconRect, bool carrying, double iconScale) {
    constexpr double line = 2.5, gap = 3;
    const double outset = gap + line / 2;
    painter.save();
    QPen pen(carrying ? Theme::accent() : QColor(Qt::white), line);
    // Dashes count in line widths, so these are 5 long with gaps of 3.75. Together with the colour
    // they tell a carried app from a mere focus.
    if (carrying) pen.setDashPattern({2, 1.5});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(iconRect.adjusted(-outset, -outset, outset, outset), PhoneMetrics::iconRadius * iconScale + outset));
    painter.restore();
}

void PreviewPaint::otherSlot(QPainter& painter, const QRectF& rect, double iconScale) {
    constexpr double line = 1.5;
    QPen pen(Theme::white(0.5), line);
    pen.setDashPattern({4 / line, 3 / line});  // Qt measures dashes in line widths
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Drawn half a line inside, so that the outline does not reach beyond the icon's rectangle;
    // the radius shrinks to match.
    painter.drawPath(continuousRoundedRect(rect.adjusted(line / 2, line / 2, -line / 2, -line / 2), PhoneMetrics::iconRadius * iconScale - line / 2));
    painter.restore();
    symbol(painter, rect, "square.grid.2x2", 24 * iconScale, QFont::Normal, Theme::white(0.6));
}

void PreviewPaint::widget(QPainter& painter, const QRectF& rect, IconImages& images, const std::string& containerId,
                          const QString& name, double iconScale) {
    const double radius = 22 * iconScale, padding = 14 * iconScale, badge = 26 * iconScale;
    frosted(painter, continuousRoundedRect(rect, radius), 0.20);
    // With neither an app nor a name to show, the symbol stands alone in the middle. If just one
    // is known, only that part is drawn below.
    if (containerId.empty() && name.isEmpty()) {
        symbol(painter, rect, "square.grid.2x2", 28 * iconScale, QFont::Normal, Theme::white(0.6));
        return;
    }
    if (!containerId.empty()) appIcon(painter, QRectF(rect.left() + padding, rect.top() + padding, badge, badge), images, containerId);
    if (name.isEmpty()) return;
    const QFont font = Typography::systemFont(13, QFont::DemiBold);
    // A strip 18 high that rests on the bottom padding. Its height and the font size do not follow
    // `iconScale`, while the padding does.
    const QRectF text(rect.left() + padding, rect.bottom() - padding - 18, rect.width() - 2 * padding, 18);
    painter.setFont(font);
    shadowedText(painter, text, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, QFontMetricsF(font).elidedText(name, Qt::ElideRight, text.width()),
                 Theme::white(0.92));
}

void PreviewPaint::pageDots(QPainter& painter, double centreX, double top, int count, int current, bool onLight) {
    // One gap fewer than dots, so that the row is centred on `centreX` without a gap hanging over
    // at its end.
    const double width = count * PhoneMetrics::dotSize + (count - 1) * PhoneMetrics::dotSpacing;
    painter.save();
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        // Dark dots for a light ground, white ones otherwise. If `current` is outside the row, all
        // dots stay faint.
        if (onLight) {
            painter.setBrush(i == current ? Theme::black(0.75) : Theme::black(0.25));
        } else {
            painter.setBrush(i == current ? QColor(Qt::white) : Theme::white(0.35));
        }
        const double x = centreX - width / 2 + i * (PhoneMetrics::dotSize + PhoneMetrics::dotSpacing);
        painter.drawEllipse(QRectF(x, top, PhoneMetrics::dotSize, PhoneMetrics::dotSize));
    }
    painter.restore();
}

void PreviewPaint::symbol(QPainter& painter, const QRectF& rect, const char* name, double size, QFont::Weight weight, const QColor& colour) {
    const std::optional<QString> glyph = Typography::symbol(name);
    // A name without a glyph is a mistake in the program, so it throws and does not leave a blank.
    // It does so before save(), and the painter's state stays balanced.
    if (!glyph) throw std::logic_error(std::string("no glyph for the symbol ") + name);
    painter.save();
    painter.setFont(Typography::symbolFont(size, weight));
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignCenter, *glyph);
    painter.restore();
}

// A widget's own name and the app it belongs to, when its entry says.
QString PreviewPaint::widgetName(const gridmoor::IconItem& item) {
    const auto* other = item.other();
    // Each step passes a null on to the next, so an item that is no widget, an entry of another
    // kind or a missing name all end in an empty string.
    const auto* entry = other ? other->raw.asDictionary() : nullptr;
    const auto* name = entry ? entry->find("displayName") : nullptr;
    return name && name->asString() ? QString::fromStdString(*name->asString()) : QString();
}

// The app a widget belongs to; for a stack, that of the widget it shows first.
std::string PreviewPaint::widgetContainer(const gridmoor::IconItem& item) {
    const auto* other = item.other();
    const auto* entry = other ? other->raw.asDictionary() : nullptr;
    if (!entry) return {};
    // The entry's own app comes first; only without one is the `widgets` list tried, and of that
    // just its front element.
    if (const auto* container = entry->find("containerBundleIdentifier"); container && container->asString()) return *container->asString();
    const auto* widgets = entry->find("widgets");
    const auto* list = widgets ? widgets->asArray() : nullptr;
    const auto* first = list && !list->empty() ? list->front().asDictionary() : nullptr;
    const auto* container = first ? first->find("containerBundleIdentifier") : nullptr;
    return container && container->asString() ? *container->asString() : std::string();
}

QString PreviewPaint::label(const gridmoor::IconItem& item) {
    if (item.other()) {
        const QString name = widgetName(item);
        // The placeholder is used for the label alone: widget() gets the empty name and leaves its
        // text out.
        return name.isEmpty() ? QString::fromStdString(gridmoor::tr("Widget")) : name;
    }
    if (const auto name = item.displayName()) return QString::fromStdString(*name);
    // An item with neither a name nor a bundle ID gets an empty label.
    return QString::fromStdString(item.bundleId().value_or(""));
}

void PreviewPaint::item(QPainter& painter, const QRectF& rect, const gridmoor::IconItem& item, bool inBlock, IconImages& images,
                        double iconScale) {
    if (const auto* app = item.app()) {
        appIcon(painter, rect, images, app->bundleId);
    } else if (const auto* folder = item.folder()) {
        // What is neither an app nor a folder is left to the two cases below, where `inBlock`
        // decides between a widget's plate and a dashed outline the size of an icon.
        folderIcon(painter, rect, *folder, images, iconScale);
    } else if (!inBlock) {
        otherSlot(painter, rect, iconScale);
    } else {
        widget(painter, rect, images, widgetContainer(item), widgetName(item), iconScale);
    }
}

}  // namespace arranzo
