#include "Views/Preview/AllPagesView.hpp"

#include <QApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QtMath>

#include <algorithm>
#include <cmath>

#include "LayoutModel/Walk.hpp"
#include "Localization/Text.hpp"
#include "Views/Preview/AllPagesAccessible.hpp"
#include "Views/Preview/DropRules.hpp"
#include "Views/Shared/ContinuousCorners.hpp"
#include "Views/Shared/PhonePart.hpp"
#include "Views/Shared/Theme.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

namespace M = PhoneMetrics;
using gridmoor::HomeScreenGrid::Position;

namespace {

constexpr double labelHeight = 16;

}  // namespace

AllPagesView::AllPagesView(const IconLibrary* icons, double scale, QWidget* parent) : QWidget(parent), images_(icons), scale_(scale) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setAcceptDrops(true);
    AllPagesAccessible::install();  // before anything asks for this view's interface
    setAccessibleName(QString::fromStdString(gridmoor::tr("All Pages")));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AllPagesView::setIconState(const gridmoor::IconState& layout, const gridmoor::HomeScreenGeometry& geometry) {
    layout_ = layout;
    geometry_ = PageGeometry(geometry);
    positions_.assign(1, {});
    for (const gridmoor::IconList& page : layout_.pages()) positions_.push_back(gridmoor::HomeScreenGrid::arrange(page, geometry));
    const std::vector<std::string> apps = allApps();
    selection_.keepOnly(apps);
    setOpenFolder(openFolder_);  // shut when no folder stands there any more
    if (keyDrop_ && (selection_.empty() || keyDrop_->list >= static_cast<std::int64_t>(layout_.lists.size()))) keyDrop_.reset();
    if (keyDrop_) keyDrop_->slot = std::min(keyDrop_->slot, static_cast<std::int64_t>(layout_.lists[static_cast<std::size_t>(keyDrop_->list)].size()));
    currentPage_ = std::clamp<std::int64_t>(currentPage_, 1, std::max<std::int64_t>(1, static_cast<std::int64_t>(layout_.pages().size())));
    relayout();
}

void AllPagesView::setScale(double scale) {
    scale_ = scale;
    labels_.clear();
    relayout();
}

std::vector<std::string> AllPagesView::looseApps() const {
    std::vector<std::string> apps;
    for (const gridmoor::IconList& page : layout_.pages()) {
        for (const gridmoor::IconItem& item : page) {
            if (const auto* app = item.app()) apps.push_back(app->bundleId);
        }
    }
    return apps;
}

std::vector<std::string> AllPagesView::allApps() const {
    std::vector<std::string> apps;
    for (const gridmoor::IconList& page : layout_.pages()) gridmoor::forEachBundleId(page, [&](const std::string& id) { apps.push_back(id); });
    return apps;
}

void AllPagesView::setOpenFolder(std::optional<gridmoor::FolderPath> path) {
    const bool standing = path && path->list >= 1 && path->list < static_cast<std::int64_t>(layout_.lists.size()) && path->slot >= 0 &&
                          path->slot < static_cast<std::int64_t>(layout_.lists[static_cast<std::size_t>(path->list)].size()) &&
                          layout_.lists[static_cast<std::size_t>(path->list)][static_cast<std::size_t>(path->slot)].folder();
    if (!standing) path.reset();
    if (path != openFolder_) folderPage_ = 0;
    openFolder_ = path;
    if (openFolder_) {
        folderPage_ = std::clamp(folderPage_, 0, geometry_.folderPages(folderItems().size()) - 1);
    }
    update();
}

gridmoor::IconList AllPagesView::folderItems() const {
    gridmoor::IconList items;
    if (!openFolder_) return items;
    const auto* folder = layout_.lists[static_cast<std::size_t>(openFolder_->list)][static_cast<std::size_t>(openFolder_->slot)].folder();
    for (const gridmoor::IconList& page : folder->pages) items.insert(items.end(), page.begin(), page.end());
    return items;
}

QRectF AllPagesView::folderRect() const {
    if (!openFolder_) return {};
    const QPointF origin = pageOrigin(openFolder_->list, perRow_);
    const QRectF points(origin.x() + 16, origin.y() + 70, pageWidth() - 32, 56 + geometry_.folderGrid().height() + 24);
    return QRectF(points.topLeft() * scale_, points.size() * scale_);
}

QRectF AllPagesView::folderIconRect(std::int64_t position) const {
    const int perPage = geometry_.slotsPerFolderPage();
    if (!openFolder_ || position / perPage != folderPage_) return {};
    const QRectF panel = folderRect();
    const auto k = static_cast<int>(position % perPage);
    const double left = panel.left() / scale_ + (panel.width() / scale_ - geometry_.folderGrid().width()) / 2;
    const QRectF cell = geometry_.folderCell(k);
    const QPointF corner(left + cell.left(), panel.top() / scale_ + 56 + cell.top());
    const QRectF icon(corner.x() + (M::folderCellWidth - M::iconSize) / 2, corner.y() + M::slotTop, M::iconSize, M::iconSize);
    return QRectF(icon.topLeft() * scale_, icon.size() * scale_);
}

QRectF AllPagesView::folderArrowRect(int direction) const {
    const QRectF panel = folderRect();
    const double side = 36 * scale_, inset = 10 * scale_;
    return direction < 0 ? QRectF(panel.left() + inset, panel.top() + inset, side, side)
                         : QRectF(panel.right() - inset - side, panel.top() + inset, side, side);
}

std::optional<std::string> AllPagesView::appAt(std::int64_t list, std::int64_t slot) const {
    if (list < 1 || list >= static_cast<std::int64_t>(layout_.lists.size())) return std::nullopt;
    const gridmoor::IconList& page = layout_.lists[static_cast<std::size_t>(list)];
    if (slot < 0 || slot >= static_cast<std::int64_t>(page.size())) return std::nullopt;
    const auto* app = page[static_cast<std::size_t>(slot)].app();
    return app ? std::optional(app->bundleId) : std::nullopt;
}

std::vector<std::string> AllPagesView::selection() const { return selection_.inOrder(allApps()); }

void AllPagesView::setSelection(const std::vector<std::string>& bundleIds) {
    selection_.set(bundleIds);
    update();
}

void AllPagesView::setCurrentPage(std::int64_t list) {
    currentPage_ = list;
    update();
}

void AllPagesView::selectPage(std::int64_t list) {
    if (list < 1 || list >= static_cast<std::int64_t>(layout_.lists.size())) return;
    selection_.clear();
    for (const gridmoor::IconItem& item : layout_.lists[static_cast<std::size_t>(list)]) {
        if (const auto* app = item.app()) selection_.add(app->bundleId);
    }
    currentPage_ = list;
    update();
}

// Geometry, in points.

double AllPagesView::pageWidth() const { return geometry_.pageWidth(); }
double AllPagesView::pageHeight() const { return 2 * pagePadding + geometry_.gridHeight(); }

int AllPagesView::pagesPerRow(int width) const {
    const auto pages = static_cast<int>(layout_.pages().size());
    const int fit = static_cast<int>(std::floor((width / scale_ - 2 * margin + gap) / (pageWidth() + gap)));
    return std::clamp(fit, 1, std::max(1, pages));
}

QPointF AllPagesView::pageOrigin(std::int64_t list, int perRow) const {
    const auto index = static_cast<int>(list - 1);
    const int column = index % perRow, row = index / perRow;
    return {margin + column * (pageWidth() + gap), margin + row * (numberHeight + pageHeight() + gap) + numberHeight};
}

QRectF AllPagesView::pageRect(std::int64_t list) const {
    const QPointF origin = pageOrigin(list, perRow_);
    return QRectF(origin * scale_, QSizeF(pageWidth(), pageHeight()) * scale_);
}

QRectF AllPagesView::numberRect(std::int64_t list) const {
    const QPointF origin = pageOrigin(list, perRow_);
    return QRectF(QPointF(origin.x(), origin.y() - numberHeight) * scale_, QSizeF(pageWidth(), numberHeight) * scale_);
}

QRectF AllPagesView::iconRect(std::int64_t list, std::int64_t slot) const {
    const Position& at = positions_.at(static_cast<std::size_t>(list)).at(static_cast<std::size_t>(slot));
    const QPointF origin = pageOrigin(list, perRow_);
    const QRectF block = geometry_.block(at);
    const QRectF icon = geometry_.icon(QPointF(origin.x() + block.left(), origin.y() + pagePadding + block.top()), at.span);
    return QRectF(icon.topLeft() * scale_, icon.size() * scale_);
}

QRectF AllPagesView::dockRect() const {
    const auto pages = static_cast<int>(layout_.pages().size());
    const int rows = std::max(1, (pages + perRow_ - 1) / perRow_);
    const double top = margin + rows * (numberHeight + pageHeight() + gap);
    return QRectF(QPointF(margin, top) * scale_, QSizeF(pageWidth(), M::dockHeight) * scale_);
}

std::vector<std::int64_t> AllPagesView::shownSlots(std::int64_t list) const {
    std::vector<std::int64_t> shown;
    if (list < 0 || list >= static_cast<std::int64_t>(layout_.lists.size())) return shown;
    if (list == 0) {
        const std::int64_t dockSlots = geometry_.grid().dockSlots;
        for (std::int64_t k = 0; k < static_cast<std::int64_t>(layout_.dock().size()) && k < dockSlots; ++k) shown.push_back(k);
        return shown;
    }
    const auto& positions = positions_[static_cast<std::size_t>(list)];
    for (std::size_t slot = 0; slot < positions.size(); ++slot) {
        if (geometry_.shows(positions[slot])) shown.push_back(static_cast<std::int64_t>(slot));  // else shown nowhere
    }
    return shown;
}

QRectF AllPagesView::itemRect(std::int64_t list, std::int64_t slot) const {
    if (list >= 1) return iconRect(list, slot);
    const QRectF dock = dockRect();
    const double cellWidth = geometry_.cellWidth();
    const QPointF corner(dock.left() / scale_ + M::dockPadding + static_cast<double>(slot) * cellWidth + (cellWidth - M::iconSize) / 2,
                         dock.top() / scale_ + (M::dockHeight - M::iconSize) / 2);
    return QRectF(corner * scale_, QSizeF(M::iconSize, M::iconSize) * scale_);
}

const Position& AllPagesView::position(std::int64_t list, std::int64_t slot) const {
    return positions_.at(static_cast<std::size_t>(list)).at(static_cast<std::size_t>(slot));
}

int AllPagesView::heightForWidth(int width) const {
    const auto pages = static_cast<int>(layout_.pages().size());
    const int perRow = pagesPerRow(width);
    const int rows = std::max(1, (pages + perRow - 1) / perRow);
    return static_cast<int>(std::ceil((margin + rows * (numberHeight + pageHeight() + gap) + M::dockHeight + margin) * scale_));
}

QSize AllPagesView::sizeHint() const {
    const int width = static_cast<int>(std::ceil((2 * margin + 3 * pageWidth() + 2 * gap) * scale_));
    return {width, heightForWidth(width)};
}

void AllPagesView::relayout() {
    perRow_ = pagesPerRow(std::max(1, width()));
    updateGeometry();
    update();
}

void AllPagesView::resizeEvent(QResizeEvent*) { relayout(); }

AllPagesView::Hit AllPagesView::hitAt(const QPointF& point) const {
    if (openFolder_ && folderRect().contains(point)) {
        const std::int64_t list = openFolder_->list, slot = openFolder_->slot;
        for (const int direction : {-1, 1}) {
            if (folderArrowRect(direction).contains(point)) return Hit{Hit::Kind::folderArrow, list, slot, false, direction};
        }
        const auto count = static_cast<std::int64_t>(folderItems().size());
        const int perPage = geometry_.slotsPerFolderPage();
        for (std::int64_t position = folderPage_ * perPage; position < count && position < (folderPage_ + 1) * perPage; ++position) {
            const QRectF icon = folderIconRect(position);
            const QRectF cell(icon.left() - (M::folderCellWidth - M::iconSize) / 2 * scale_, icon.top() - M::slotTop * scale_,
                              M::folderCellWidth * scale_, M::folderCellHeight * scale_);
            if (cell.contains(point)) return Hit{Hit::Kind::folderItem, list, slot, false, position};
        }
        return Hit{Hit::Kind::folderRoom, list, slot, false, 0};
    }
    for (std::int64_t list = 1; list < static_cast<std::int64_t>(layout_.lists.size()); ++list) {
        if (numberRect(list).contains(point)) return Hit{Hit::Kind::pageNumber, list, 0, false};
        if (!pageRect(list).contains(point)) continue;
        const auto& positions = positions_[static_cast<std::size_t>(list)];
        for (std::size_t slot = 0; slot < positions.size(); ++slot) {
            const Position& at = positions[slot];
            if (!geometry_.shows(at)) continue;  // below the page: shown nowhere
            const QRectF icon = iconRect(list, static_cast<std::int64_t>(slot));
            // The cell block round the icon.
            const double cellWidth = geometry_.cellWidth();
            const QRectF block(icon.left() - (cellWidth - M::iconSize) / 2 * scale_, icon.top() - M::slotTop * scale_,
                               at.span.columns * cellWidth * scale_, at.span.rows * M::cellHeight * scale_);
            if (!block.contains(point)) continue;
            const double inset = M::iconSize / 4 * scale_;
            const bool middle = at.span == gridmoor::HomeScreenGrid::Span{} && icon.adjusted(inset, inset, -inset, -inset).contains(point);
            return Hit{Hit::Kind::item, list, static_cast<std::int64_t>(slot), middle};
        }
        return Hit{Hit::Kind::emptyCell, list, 0, false};
    }
    if (dockRect().contains(point)) return Hit{Hit::Kind::dock, 0, 0, false};
    return Hit{};
}

// Painting.

void AllPagesView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF exposed = event->rect();
    for (std::int64_t list = 1; list < static_cast<std::int64_t>(layout_.lists.size()); ++list) {
        if (!pageRect(list).united(numberRect(list)).intersects(exposed)) continue;
        paintPage(painter, list);
    }
    if (dockRect().intersects(exposed)) paintDock(painter);
    if (openFolder_) paintFolder(painter);
    if (drag_ && drag_->started) paintDrag(painter);
}

void AllPagesView::paintPage(QPainter& painter, std::int64_t list) {
    bool targeted = ((drag_ && drag_->started) || arriving_) && hover_.list == list && hover_.kind != Hit::Kind::nothing &&
                    ((drag_ && drag_->kind == Drag::Kind::page) || hover_.kind == Hit::Kind::emptyCell || hover_.kind == Hit::Kind::pageNumber);
    // The number, which also carries the page when dragged.
    const QRectF number = numberRect(list);
    painter.setPen(list == currentPage_ ? Theme::text() : Theme::secondaryText());
    painter.setFont(Typography::systemFont(13 * scale_ / defaultScale, list == currentPage_ ? QFont::DemiBold : QFont::Normal));
    const bool carried = drag_ && drag_->started && drag_->kind == Drag::Kind::page && drag_->page == list;
    painter.drawText(number.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(gridmoor::formatText(gridmoor::tr("Page %1"), {std::to_string(list)})) +
                         (carried ? QString::fromUtf8(" ↔") : QString()));

    const QRectF page = pageRect(list);
    const QPainterPath shape = continuousRoundedRect(page, 20 * scale_);
    PreviewPaint::wallpaper(painter, shape, page);
    if (keyDrop_ && keyDrop_->list == list) targeted = true;
    if (targeted || (list == currentPage_ && hasFocus())) {
        painter.strokePath(shape, QPen(targeted ? Theme::accent() : Theme::cardStroke(), targeted ? 3 : 1.5));
    }

    painter.save();
    painter.scale(scale_, scale_);
    const gridmoor::IconList& items = layout_.lists[static_cast<std::size_t>(list)];
    const auto& positions = positions_[static_cast<std::size_t>(list)];
    const bool carrying = (drag_ && drag_->started && drag_->kind == Drag::Kind::apps) || keyDrop_ || arriving_;
    for (std::size_t slot = 0; slot < items.size(); ++slot) {
        const Position& at = positions[slot];
        if (!geometry_.shows(at)) continue;
        const gridmoor::IconItem& item = items[slot];
        const QRectF pixels = iconRect(list, static_cast<std::int64_t>(slot));
        const QRectF icon(pixels.topLeft() / scale_, pixels.size() / scale_);
        const auto* app = item.app();
        const bool selected = app && selection_.contains(app->bundleId);
        const bool block = at.span != gridmoor::HomeScreenGrid::Span{};
        if (selected) {
            const QRectF around = icon.adjusted(-8, -6, 8, M::labelGap + 18);
            painter.fillPath(continuousRoundedRect(around, 14), QColor(Theme::accent().red(), Theme::accent().green(), Theme::accent().blue(), 110));
        }
        painter.setOpacity(selected && carrying && !arriving_ ? 0.35 : 1);
        PreviewPaint::item(painter, icon, item, block, images_);
        if (!block) {
            drawLabel(painter, QPointF(icon.center().x() - geometry_.cellWidth() / 2, icon.bottom() + M::labelGap), PreviewPaint::label(item));
        }
        painter.setOpacity(1);
        if (carrying && hover_.kind == Hit::Kind::item && hover_.list == list && hover_.slot == static_cast<std::int64_t>(slot)) {
            // Where the selection would go: into the folder or onto the app (a ring), else before it (a bar).
            const bool one = arriving_ || selection().size() == 1;
            if (item.folder() || (hover_.middle && app && one && (arriving_ || !selected))) {
                PreviewPaint::focusRing(painter, icon, true);
            } else {
                painter.fillRect(QRectF(icon.left() - 14, icon.top(), 4, icon.height()), Theme::accent());
            }
        }
        if (app && selection_.focus() == app->bundleId && hasFocus() && !keyDrop_) PreviewPaint::focusRing(painter, icon, false);
    }
    painter.restore();
    if (keyDrop_ && keyDrop_->list == list) painter.fillRect(keyDropBar(), Theme::accent());
}

const QImage& AllPagesView::labelImage(const QString& text, qreal ratio) {
    if (ratio != labelsRatio_) {
        labels_.clear();
        labelsRatio_ = ratio;
    }
    const auto found = labels_.find(text);
    if (found != labels_.end()) return found->second;
    const double pixels = scale_ * ratio;
    QImage image(QSize(qCeil(geometry_.cellWidth() * pixels), qCeil(labelHeight * pixels)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(pixels, pixels);
    PreviewPaint::iconLabel(painter, QRectF(0, 0, geometry_.cellWidth(), labelHeight), text);
    painter.end();
    image.setDevicePixelRatio(ratio);
    return labels_.emplace(text, std::move(image)).first->second;
}

void AllPagesView::paintFolder(QPainter& painter) {
    const QRectF page = pageRect(openFolder_->list);
    painter.fillPath(continuousRoundedRect(page, 20 * scale_), QColor(0, 0, 0, 110));
    const QRectF panel = folderRect();
    const bool targeted = ((drag_ && drag_->started && drag_->kind == Drag::Kind::apps) || arriving_) && hover_.kind == Hit::Kind::folderRoom;
    const QPainterPath shape = continuousRoundedRect(panel, M::folderRadius * scale_);
    painter.fillPath(shape, QColor(64, 68, 84, 240));
    if (targeted) painter.strokePath(shape, QPen(Theme::accent(), 3));
    const gridmoor::IconList items = folderItems();
    const auto* folder = layout_.lists[static_cast<std::size_t>(openFolder_->list)][static_cast<std::size_t>(openFolder_->slot)].folder();
    const int pages = geometry_.folderPages(items.size());
    painter.setPen(Qt::white);
    painter.setFont(Typography::systemFont(20 * scale_, QFont::DemiBold));
    painter.drawText(QRectF(panel.left(), panel.top() + 10 * scale_, panel.width(), 36 * scale_), Qt::AlignCenter, QString::fromStdString(folder->name));
    if (pages > 1) {
        PreviewPaint::pageDots(painter, panel.center().x(), panel.bottom() - 18 * scale_, pages, folderPage_);
        for (const int direction : {-1, 1}) {
            const bool enabled = direction < 0 ? folderPage_ > 0 : folderPage_ < pages - 1;
            PreviewPaint::symbol(painter, folderArrowRect(direction), direction < 0 ? "chevron.left" : "chevron.right", 20 * scale_, QFont::Bold,
                                 enabled ? Theme::text() : Theme::secondaryText());
        }
    }
    const bool carrying = (drag_ && drag_->started && drag_->kind == Drag::Kind::apps) || arriving_;
    painter.save();
    painter.scale(scale_, scale_);
    for (std::size_t position = 0; position < items.size(); ++position) {
        const QRectF pixels = folderIconRect(static_cast<std::int64_t>(position));
        if (pixels.isEmpty()) continue;
        const QRectF icon(pixels.topLeft() / scale_, pixels.size() / scale_);
        const gridmoor::IconItem& item = items[position];
        const auto* app = item.app();
        const bool selected = app && selection_.contains(app->bundleId);
        if (selected) {
            painter.fillPath(continuousRoundedRect(icon.adjusted(-8, -6, 8, M::labelGap + 18), 14),
                             QColor(Theme::accent().red(), Theme::accent().green(), Theme::accent().blue(), 110));
        }
        painter.setOpacity(selected && carrying && !arriving_ ? 0.35 : 1);
        PreviewPaint::item(painter, icon, item, false, images_);
        drawLabel(painter, QPointF(icon.center().x() - geometry_.cellWidth() / 2, icon.bottom() + M::labelGap), PreviewPaint::label(item));
        painter.setOpacity(1);
        if (carrying && hover_.kind == Hit::Kind::folderItem && hover_.position == static_cast<std::int64_t>(position)) {
            painter.fillRect(QRectF(icon.left() - 12, icon.top(), 4, icon.height()), Theme::accent());
        }
    }
    painter.restore();
}

void AllPagesView::drawLabel(QPainter& painter, const QPointF& topLeft, const QString& text) {
    // On whole pixels: an image drawn between them is resampled, and thin letters go.
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QPointF at = painter.transform().map(topLeft);
    const QImage& image = labelImage(text, ratio);
    const QTransform transform = painter.transform();
    painter.setTransform(QTransform());
    painter.drawImage(QPointF(std::round(at.x() * ratio) / ratio, std::round(at.y() * ratio) / ratio), image);
    painter.setTransform(transform);
}

void AllPagesView::paintDock(QPainter& painter) {
    const QRectF dock = dockRect();
    painter.fillPath(continuousRoundedRect(dock, M::dockRadius * scale_), QColor(255, 255, 255, drag_ && hover_.kind == Hit::Kind::dock ? 70 : 40));
    painter.save();
    painter.scale(scale_, scale_);
    const gridmoor::IconList& items = layout_.dock();
    for (const std::int64_t k : shownSlots(0)) {
        const QRectF pixels = itemRect(0, k);
        PreviewPaint::item(painter, QRectF(pixels.topLeft() / scale_, pixels.size() / scale_), items[static_cast<std::size_t>(k)], false, images_);
    }
    painter.restore();
}

void AllPagesView::paintDrag(QPainter& painter) {
    if (drag_->kind == Drag::Kind::band) {
        const QRectF band = QRectF(drag_->from, drag_->at).normalized();
        painter.fillRect(band, QColor(Theme::accent().red(), Theme::accent().green(), Theme::accent().blue(), 50));
        painter.setPen(QPen(Theme::accent(), 1));
        painter.drawRect(band);
        return;
    }
    if (drag_->kind != Drag::Kind::apps) return;
    const std::vector<std::string> carried = selection();
    if (carried.empty()) return;
    // The first app under the pointer, the count beside it.
    painter.save();
    painter.translate(drag_->at);
    painter.scale(scale_, scale_);
    const QRectF icon(-M::iconSize / 2, -M::iconSize / 2, M::iconSize, M::iconSize);
    PreviewPaint::appIcon(painter, icon, images_, carried.front());
    if (carried.size() > 1) {
        const QRectF badge(icon.right() - 12, icon.top() - 12, 26, 26);
        painter.setBrush(Theme::accent());
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(badge);
        painter.setPen(Qt::white);
        painter.setFont(Typography::systemFont(13, QFont::Bold));
        painter.drawText(badge, Qt::AlignCenter, QString::number(carried.size()));
    }
    painter.restore();
}

// The mouse.

void AllPagesView::pressAt(const QPointF& point, Qt::KeyboardModifiers modifiers) {
    setFocus(Qt::MouseFocusReason);
    keyDrop_.reset();  // the mouse takes over from a carry by the keyboard
    const Hit hit = hitAt(point);
    const bool ctrl = modifiers & Qt::ControlModifier, shift = modifiers & Qt::ShiftModifier;
    if (hit.list >= 1) currentPage_ = hit.list;
    const bool inFolder = hit.kind == Hit::Kind::folderItem || hit.kind == Hit::Kind::folderRoom || hit.kind == Hit::Kind::folderArrow;
    const bool shutsFolder = openFolder_ && !inFolder;  // a click beside it shuts it; a drag from there may end in it
    const std::optional<std::string> folderApp = [&]() -> std::optional<std::string> {
        if (hit.kind != Hit::Kind::folderItem) return std::nullopt;
        const gridmoor::IconList items = folderItems();
        const auto* app = items[static_cast<std::size_t>(hit.position)].app();
        return app ? std::optional(app->bundleId) : std::nullopt;
    }();
    if (hit.kind == Hit::Kind::folderArrow) {
        folderPage_ += static_cast<int>(hit.position);
        setOpenFolder(openFolder_);  // kept within its pages
    } else if (hit.kind == Hit::Kind::folderRoom) {
        // Nothing to select there.
    } else if (hit.kind == Hit::Kind::item && layout_.lists[static_cast<std::size_t>(hit.list)][static_cast<std::size_t>(hit.slot)].folder() &&
               !ctrl && !shift) {
        drag_ = Drag{Drag::Kind::folder, point, point, false, {}, hit.list, hit.slot};
        selection_.clear();
    } else if (hit.kind == Hit::Kind::pageNumber) {
        drag_ = Drag{Drag::Kind::page, point, point, false, {}, hit.list, 0};
    } else if (const auto app = hit.kind == Hit::Kind::item ? appAt(hit.list, hit.slot) : folderApp) {
        if (ctrl) {
            selection_.toggle(*app);
        } else if (shift) {
            selection_.extendTo(*app, looseApps());
        } else if (!selection_.contains(*app)) {
            selection_.only(*app);
        }
        // A plain click on one of several selected apps leaves it alone selected, unless it drags.
        if (selection_.contains(*app)) {
            drag_ = Drag{Drag::Kind::apps, point, point, false, ctrl || shift ? selection_.ids() : std::vector{*app}, 0, 0};
        }
    } else if (hit.kind != Hit::Kind::item && hit.kind != Hit::Kind::folderItem) {
        drag_ = Drag{Drag::Kind::band, point, point, false, ctrl ? selection_.ids() : std::vector<std::string>{}, 0, 0};
        if (!ctrl) selection_.clear();
    } else if (!ctrl) {
        selection_.clear();  // a widget
    }
    if (drag_) {
        drag_->shutsFolder = shutsFolder;
    } else if (shutsFolder) {
        setOpenFolder(std::nullopt);
    }
    update();
}

void AllPagesView::moveTo(const QPointF& point) {
    if (!drag_) return;
    drag_->at = point;
    if (!drag_->started && (point - drag_->from).manhattanLength() >= QApplication::startDragDistance()) drag_->started = true;
    if (!drag_->started) return;
    if (drag_->kind == Drag::Kind::band) {
        const QRectF band = QRectF(drag_->from, drag_->at).normalized();
        selection_.set(drag_->base);
        for (std::int64_t list = 1; list < static_cast<std::int64_t>(layout_.lists.size()); ++list) {
            if (!pageRect(list).intersects(band)) continue;
            for (std::size_t slot = 0; slot < layout_.lists[static_cast<std::size_t>(list)].size(); ++slot) {
                const auto app = appAt(list, static_cast<std::int64_t>(slot));
                if (app && iconRect(list, static_cast<std::int64_t>(slot)).intersects(band)) selection_.add(*app);
            }
        }
    } else {
        hover_ = hitAt(point);
    }
    // At the edge of a scrolled view, it scrolls along.
    if (auto* area = parentWidget() ? qobject_cast<QScrollArea*>(parentWidget()->parentWidget()) : nullptr) {
        area->ensureVisible(qRound(point.x()), qRound(point.y()), 16, 16);
    }
    update();
}

void AllPagesView::releaseAt(const QPointF& point) {
    if (!drag_) return;
    const Drag drag = *drag_;
    drag_.reset();
    hover_ = {};
    if (drag.shutsFolder && !drag.started) setOpenFolder(std::nullopt);
    if (drag.kind == Drag::Kind::apps && drag.started) {
        drop(hitAt(point), selection());
    } else if (drag.kind == Drag::Kind::apps) {
        selection_.set(drag.base);  // a click, not a drag
    } else if (drag.kind == Drag::Kind::folder && !drag.started) {
        setOpenFolder(gridmoor::FolderPath{drag.page, drag.slot});
    } else if (drag.kind == Drag::Kind::page && drag.started && editing_) {
        const Hit hit = hitAt(point);
        if (hit.list >= 1 && hit.list != drag.page && editing_->movePage(drag.page, hit.list)) currentPage_ = hit.list;
    }
    update();
}

void AllPagesView::drop(const Hit& hit, const std::vector<std::string>& carried) {
    if (carried.empty() || !editing_) return;
    using K = DropSpot::Kind;
    const auto kind = [&] {
        switch (hit.kind) {
            case Hit::Kind::item: return K::item;
            case Hit::Kind::emptyCell: return K::emptyCell;
            case Hit::Kind::pageNumber: return K::pageNumber;
            case Hit::Kind::dock: return K::dock;
            case Hit::Kind::folderItem: return K::folderItem;
            case Hit::Kind::folderRoom:
            case Hit::Kind::folderArrow: return K::folderRoom;
            case Hit::Kind::nothing: break;
        }
        return K::nothing;
    }();
    const gridmoor::IconItem* item =
        kind == K::item ? &layout_.lists[static_cast<std::size_t>(hit.list)][static_cast<std::size_t>(hit.slot)] : nullptr;
    const Drop drop = dropAt(DropSpot{kind, hit.list, hit.slot, hit.middle, hit.position}, item, carried,
                             editing_->makeFolder ? FolderMaking::allowed : FolderMaking::notAllowed);
    if (drop.kind == Drop::Kind::makeFolder) editing_->makeFolder(carried.front(), drop.onto);
    if (drop.kind == Drop::Kind::move) editing_->moveApps(carried, drop.target);
}

// An app dragged in from outside the view (the App Library) lands as a dragged selection of one.

void AllPagesView::dragEnterEvent(QDragEnterEvent* event) {
    if (!editing_ || !event->mimeData()->hasText()) return event->ignore();
    arriving_ = true;
    hover_ = hitAt(event->position());
    event->acceptProposedAction();
    update();
}

void AllPagesView::dragMoveEvent(QDragMoveEvent* event) {
    hover_ = hitAt(event->position());
    if (auto* area = parentWidget() ? qobject_cast<QScrollArea*>(parentWidget()->parentWidget()) : nullptr) {
        area->ensureVisible(qRound(event->position().x()), qRound(event->position().y()), 16, 16);
    }
    event->acceptProposedAction();
    update();
}

void AllPagesView::dragLeaveEvent(QDragLeaveEvent*) {
    arriving_ = false;
    hover_ = {};
    update();
}

void AllPagesView::dropEvent(QDropEvent* event) {
    arriving_ = false;
    const Hit hit = hitAt(event->position());
    hover_ = {};
    drop(hit, {event->mimeData()->text().toStdString()});
    event->acceptProposedAction();
    update();
}

void AllPagesView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressAt(event->position(), event->modifiers());
}

void AllPagesView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) moveTo(event->position());
}

void AllPagesView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) releaseAt(event->position());
}

// The keyboard.

void AllPagesView::moveFocus(int delta, bool extend) {
    const std::optional<std::string> stepped = selection_.step(delta, extend, looseApps());
    if (!stepped) return;
    const std::string& next = *stepped;
    for (std::int64_t list = 1; list < static_cast<std::int64_t>(layout_.lists.size()); ++list) {
        for (std::size_t slot = 0; slot < layout_.lists[static_cast<std::size_t>(list)].size(); ++slot) {
            if (appAt(list, static_cast<std::int64_t>(slot)) == next) {
                currentPage_ = list;
                announceFocus(list, static_cast<std::int64_t>(slot));
                const QRectF icon = iconRect(list, static_cast<std::int64_t>(slot));
                if (auto* area = parentWidget() ? qobject_cast<QScrollArea*>(parentWidget()->parentWidget()) : nullptr) {
                    area->ensureVisible(qRound(icon.center().x()), qRound(icon.center().y()), 60, 80);
                }
            }
        }
    }
    update();
}

void AllPagesView::announceFocus(std::int64_t list, std::int64_t slot) {
    if (!QAccessible::isActive()) return;
    auto* root = dynamic_cast<AllPagesAccessible*>(QAccessible::queryAccessibleInterface(this));
    if (!root) return;
    QAccessibleEvent event(root->part(list, slot), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

// The keyboard's carry: Space picks the selection up (the focused app when nothing is selected),
// the arrows move where it goes, Space or Return puts it down as one move, Escape puts it back.

void AllPagesView::pickUpByKey() {
    if (!editing_) return;
    if (selection_.empty() && selection_.focus()) selection_.set({*selection_.focus()});
    const std::vector<std::string> carried = selection();
    if (carried.empty()) return;
    keyDrop_ = KeyDrop{currentPage_, 0};
    for (std::int64_t list = 1; list < static_cast<std::int64_t>(layout_.lists.size()); ++list) {
        const gridmoor::IconList& page = layout_.lists[static_cast<std::size_t>(list)];
        for (std::size_t slot = 0; slot < page.size(); ++slot) {
            if (appAt(list, static_cast<std::int64_t>(slot)) == carried.front()) keyDrop_ = KeyDrop{list, static_cast<std::int64_t>(slot)};
        }
    }
    update();
}

void AllPagesView::moveKeyDrop(int delta, bool byPage) {
    const auto pages = static_cast<std::int64_t>(layout_.pages().size());
    const auto count = [&](std::int64_t list) { return static_cast<std::int64_t>(layout_.lists[static_cast<std::size_t>(list)].size()); };
    KeyDrop& at = *keyDrop_;
    if (byPage) {
        at.list = std::clamp<std::int64_t>(at.list + delta, 1, pages);
        at.slot = std::min(at.slot, count(at.list));
    } else if (std::abs(delta) > 1) {
        at.slot = std::clamp<std::int64_t>(at.slot + delta, 0, count(at.list));  // a row up or down, within the page
    } else if (delta > 0) {
        if (at.slot < count(at.list)) {
            ++at.slot;
        } else if (at.list < pages) {
            at = KeyDrop{at.list + 1, 0};
        }
    } else if (at.slot > 0) {
        --at.slot;
    } else if (at.list > 1) {
        at = KeyDrop{at.list - 1, count(at.list - 1)};
    }
    currentPage_ = at.list;
    const QRectF bar = keyDropBar();
    if (auto* area = parentWidget() ? qobject_cast<QScrollArea*>(parentWidget()->parentWidget()) : nullptr) {
        area->ensureVisible(qRound(bar.center().x()), qRound(bar.center().y()), 60, 80);
    }
    if (at.slot < count(at.list)) announceFocus(at.list, at.slot);
    update();
}

void AllPagesView::dropByKey() {
    const KeyDrop at = *keyDrop_;
    keyDrop_.reset();
    const std::vector<std::string> carried = selection();
    const auto count = static_cast<std::int64_t>(layout_.lists[static_cast<std::size_t>(at.list)].size());
    using gridmoor::DropTarget;
    if (editing_ && !carried.empty()) {
        editing_->moveApps(carried, DropTarget{DropTarget::Page{at.list, at.slot < count ? std::optional(at.slot) : std::nullopt}});
    }
    update();
}

// The bar where the carried selection would go, in pixels.
QRectF AllPagesView::keyDropBar() const {
    if (!keyDrop_) return {};
    const gridmoor::IconList& page = layout_.lists[static_cast<std::size_t>(keyDrop_->list)];
    const double width = 4 * scale_, before = 14 * scale_;
    if (keyDrop_->slot < static_cast<std::int64_t>(page.size())) {
        const QRectF icon = iconRect(keyDrop_->list, keyDrop_->slot);
        return QRectF(icon.left() - before, icon.top(), width, std::min(icon.height(), M::iconSize * scale_));
    }
    // At the end: where the phone would set one more app.
    std::vector<gridmoor::HomeScreenGrid::Span> spans;
    for (const gridmoor::IconItem& item : page) spans.push_back(gridmoor::HomeScreenGrid::span(item));
    spans.push_back({});
    const Position next = gridmoor::HomeScreenGrid::arrange(spans, geometry_.grid()).back();
    const QPointF origin = pageOrigin(keyDrop_->list, perRow_);
    const int rows = geometry_.rows();
    const int row = std::min(next.row, rows - 1), column = next.row < rows ? next.column : geometry_.columns() - 1;
    const QRectF block = geometry_.block(Position{row, column, {}});
    const QRectF icon = geometry_.icon(QPointF(origin.x() + block.left(), origin.y() + pagePadding + block.top()), {});
    const QRectF pixels(icon.topLeft() * scale_, icon.size() * scale_);
    return next.row < rows ? QRectF(pixels.left() - before, pixels.top(), width, pixels.height())
                              : QRectF(pixels.right() + before - width, pixels.top(), width, pixels.height());  // a full page: after its last
}

void AllPagesView::keyPressEvent(QKeyEvent* event) {
    const auto modifiers = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    const bool shift = modifiers & Qt::ShiftModifier;
    if (keyDrop_ && modifiers == Qt::NoModifier) {
        switch (event->key()) {
            case Qt::Key_Left: return moveKeyDrop(-1, false);
            case Qt::Key_Right: return moveKeyDrop(1, false);
            case Qt::Key_Up: return moveKeyDrop(-geometry_.columns(), false);
            case Qt::Key_Down: return moveKeyDrop(geometry_.columns(), false);
            case Qt::Key_PageUp: return moveKeyDrop(-1, true);
            case Qt::Key_PageDown: return moveKeyDrop(1, true);
            case Qt::Key_Space:
            case Qt::Key_Return:
            case Qt::Key_Enter: return dropByKey();
            case Qt::Key_Escape:
                keyDrop_.reset();
                return update();
            default: break;
        }
    }
    if (modifiers == Qt::NoModifier && event->key() == Qt::Key_Space) return pickUpByKey();
    if (event->matches(QKeySequence::SelectAll)) {
        const Hit under = hitAt(mapFromGlobal(QCursor::pos()));
        selectPage(under.list >= 1 ? under.list : currentPage_);
        return;
    }
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        const std::int64_t to = currentPage_ + (event->key() == Qt::Key_Left ? -1 : 1);
        const auto pages = static_cast<std::int64_t>(layout_.pages().size());
        if (editing_ && to >= 1 && to <= pages && editing_->movePage(currentPage_, to)) currentPage_ = to;
        update();
        return;
    }
    if (modifiers == Qt::ControlModifier || (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)) return QWidget::keyPressEvent(event);
    switch (event->key()) {
        case Qt::Key_Left: return moveFocus(-1, shift);
        case Qt::Key_Right: return moveFocus(1, shift);
        case Qt::Key_Up: return moveFocus(-geometry_.columns(), shift);
        case Qt::Key_Down: return moveFocus(geometry_.columns(), shift);
        case Qt::Key_Escape:
            if (openFolder_) return setOpenFolder(std::nullopt);
            if (selection_.empty()) return QWidget::keyPressEvent(event);
            selection_.clear();
            return update();
        default: QWidget::keyPressEvent(event);
    }
}

}  // namespace arranzo
