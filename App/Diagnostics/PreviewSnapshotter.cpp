/*
 * Draws a layout to PNG files without showing a window: one image for each page and one of the
 * first folder found on the pages, opened. Icons are loaded before anything is drawn, then each
 * widget is sized by hand, rendered into an image and written. A summary line goes to standard
 * error at the end. It uses widgets, so it belongs on the UI thread.
 */
#include "Diagnostics/PreviewSnapshotter.hpp"

#include <QBuffer>
#include <QImage>
#include <QLayout>
#include <QPainter>

#include <iostream>
#include <optional>
#include <sstream>

#include "Files/Files.hpp"
#include "Views/Preview/PhonePreviewView.hpp"
#include "Views/Shared/Theme.hpp"

namespace arranzo {

namespace {

// A widget drawn into an image at scale 1 and device pixel ratio `ratio`; none when it has no size.
std::optional<QImage> render(QWidget& widget, qreal ratio) {
    // A widget that was never shown may not have had its layout run yet, so it is run here before
    // the size is read.
    if (QLayout* layout = widget.layout()) layout->activate();
    if (widget.size().isEmpty()) return std::nullopt;
    // The image is sized in device pixels while painting stays in widget units: a 300 x 600 widget
    // at ratio 2 gives 600 x 1200 pixels.
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves the transparent fill visible wherever the
    // widgets paint nothing.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The PNG is encoded in memory first, so an encoding failure throws before the target file is
// touched.
void writePNG(const QImage& image, const std::filesystem::path& file) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw gridmoor::FileError(file.string(), file.string() + ": the image could not be encoded as PNG");
    gridmoor::writeFileAtomically(file.string(), gridmoor::Bytes(bytes.begin(), bytes.end()));
}

// The first folder on the pages, in order; the dock is not looked at.
std::optional<std::pair<gridmoor::FolderPath, const gridmoor::IconItem::Folder*>> firstFolder(const gridmoor::IconState& layout) {
    // The path keeps the index into lists, where the first page is 1. The returned pointer refers
    // into the layout, which must outlive it.
    for (std::size_t list = 1; list < layout.lists.size(); ++list) {
        const gridmoor::IconList& items = layout.lists[list];
        for (std::size_t slot = 0; slot < items.size(); ++slot) {
            if (const auto* folder = items[slot].folder()) {
                return std::pair{gridmoor::FolderPath{static_cast<std::int64_t>(list), static_cast<std::int64_t>(slot)}, folder};
            }
        }
    }
    return std::nullopt;
}

// The open folder alone, as it covers the screen, over a light blue.
class FolderFrame : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor blue(0, 122, 255);
        blue.setAlphaF(0.3f);
        painter.fillRect(rect(), blue);
    }
};

}  // namespace

void PreviewSnapshotter::write(const LayoutSnapshot& snapshot, IconLibrary& icons, const gridmoor::IconCache::FetchMany& fetch,
                               const std::filesystem::path& directory, qreal ratio) {
    std::filesystem::create_directories(directory);
    const gridmoor::IconState& layout = snapshot.layout;
    // Each image is rendered straight away, so the icons have to be there before the first page is
    // drawn.
    icons.loadSynchronously(layout.allBundleIds(), fetch);

    const auto pages = static_cast<int>(layout.pages().size());
    if (pages > 0) {
        PhonePreviewView view(&icons, 1.0);
        view.setIconState(layout, snapshot.geometry);
        // No parent or window sizes this view, and render gives no image for an empty size.
        view.resize(view.sizeHint());
        for (int page = 0; page < pages; ++page) {
            view.showPage(page);
            // Pages count from 0 in the view and from 1 in the file names, so page 0 becomes
            // page-1.png.
            if (const auto image = render(view, ratio)) writePNG(*image, directory / ("page-" + std::to_string(page + 1) + ".png"));
        }
    }

    if (const auto found = firstFolder(layout)) {
        // The device's screen at the scale the pages were drawn at.
        const PageGeometry geometry(snapshot.geometry);
        const DeviceShape& shape = geometry.shape();
        const double scale = PhonePreviewView::drawnScale(1.0, shape);
        FolderFrame frame;
        frame.resize(qRound(shape.screenWidth * scale), qRound(shape.screenHeight * scale));
        // The context holds pointers to these locals, so they are declared before the folder view
        // and outlive it.
        IconImages images(&icons);
        const std::optional<PreviewEditing> noEditing;
        const std::unordered_map<std::string, std::string> noReasons;
        PreviewContext context{&images, &noEditing, &noReasons, nullptr, nullptr, nullptr, false, false, &geometry};
        // The view is declared after its frame and so destroyed before it; a Qt parent deletes the
        // children it still has, which must not happen to one on the stack.
        FolderDetailView folder(&frame, scale, context, found->first, [] {});
        folder.setGeometry(frame.rect());
        // The area is given in unscaled screen units, unlike the geometry above, since the view
        // received the scale separately.
        folder.place(QRectF(0, 0, shape.screenWidth, shape.screenHeight));
        folder.setFolder(found->second->name, found->second->pages);
        if (const auto image = render(frame, ratio)) writePNG(*image, directory / "folder.png");
    }

    // The line is built whole and then sent to standard error in one piece.
    std::ostringstream line;
    line << "snapshot: dock " << layout.dock().size() << ", pages [";
    for (int page = 0; page < pages; ++page) line << (page ? ", " : "") << layout.pages()[static_cast<std::size_t>(page) + 1].size();
    line << "], apps " << layout.allBundleIds().size() << ", icons " << icons.size() << '\n';
    std::cerr << line.str() << std::flush;
}

}  // namespace arranzo
