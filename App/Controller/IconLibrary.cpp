#include "Controller/IconLibrary.hpp"

#include <unordered_set>

#include "Controller/OutsideImage.hpp"

namespace arranzo {

namespace {

// The icon decoded from PNG bytes, on the worker, so that the UI thread only stores it; none for
// empty bytes or bytes that are no image.
std::optional<QImage> decoded(const gridmoor::Bytes& bytes) { return OutsideImage::decodePNG(bytes, OutsideImage::icon); }

// A wallpaper decoded and made as small as the views ever need it, on the worker.
std::optional<QImage> decodedWallpaper(const gridmoor::Bytes& bytes) {
    std::optional<QImage> image = OutsideImage::decodePNG(bytes, OutsideImage::wallpaper);
    if (!image) return std::nullopt;
    if (image->height() > IconLibrary::wallpaperHeight) {
        *image = image->scaledToHeight(IconLibrary::wallpaperHeight, Qt::SmoothTransformation);
    }
    return image->convertToFormat(QImage::Format_RGB32);  // a wallpaper is opaque, as the phone's is
}

// The phone's wallpaper, kept for next time when it passed its checks; none when the fetch
// failed or gave nothing usable.
std::optional<QImage> fetchedWallpaper(gridmoor::IconCache& cache, const std::string& key, const std::function<gridmoor::Bytes()>& fetch) {
    gridmoor::Bytes bytes;
    try {
        bytes = fetch();
    } catch (...) {  // a wallpaper never fails anything: the one shown stays
        return std::nullopt;
    }
    std::optional<QImage> image = decodedWallpaper(bytes);
    if (image) {
        try {
            cache.storeWallpaper(key, bytes);
        } catch (...) {  // shown this time, asked again next time
        }
    }
    return image;
}

std::optional<QImage> keptWallpaper(const gridmoor::IconCache& cache, const std::string& key) {
    const std::optional<gridmoor::Bytes> bytes = cache.wallpaper(key);
    return bytes ? decodedWallpaper(*bytes) : std::nullopt;
}

// The images of one batch, by id; a batch that fails as a whole, or an icon that fails, is missing.
std::vector<std::pair<std::string, QImage>> decodedBatch(gridmoor::IconCache& cache, const std::vector<std::string>& ids,
                                                         const gridmoor::IconCache::FetchMany& fetch) {
    std::vector<gridmoor::IconCache::Fetched> fetched;
    try {
        fetched = cache.pngs(ids, fetch);
    } catch (...) {  // failed icons are only missing ones
        return {};
    }
    std::vector<std::pair<std::string, QImage>> images;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (fetched[i].failure) continue;
        if (auto image = decoded(fetched[i].png)) images.emplace_back(ids[i], std::move(*image));
    }
    return images;
}

// `ids` without those `known` and without repeats, cut into batches.
template <typename Known>
std::vector<std::vector<std::string>> batches(const std::vector<std::string>& ids, Known&& known) {
    std::vector<std::vector<std::string>> out;
    std::unordered_set<std::string> listed;
    for (const std::string& id : ids) {
        if (known(id) || !listed.insert(id).second) continue;
        if (out.empty() || out.back().size() == IconLibrary::batchSize) out.emplace_back();
        out.back().push_back(id);
    }
    return out;
}

}  // namespace

IconLibrary::IconLibrary(std::shared_ptr<gridmoor::IconCache> cache, Scheduler& scheduler, QObject* parent)
    : QObject(parent), cache_(std::move(cache)), scheduler_(scheduler), self_(std::make_shared<IconLibrary*>(this)) {}

IconLibrary::~IconLibrary() { cancelLoading(); }

std::optional<QImage> IconLibrary::image(const std::string& bundleId) const {
    const auto found = images_.find(bundleId);
    return found == images_.end() ? std::nullopt : std::optional(found->second);
}

void IconLibrary::set(const std::string& bundleId, QImage image) {
    images_.insert_or_assign(bundleId, std::move(image));
    emit imageArrived(QString::fromStdString(bundleId));
}

void IconLibrary::load(const std::vector<std::string>& bundleIds, gridmoor::IconCache::FetchMany fetch) {
    cancelLoading();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    loading_ = cancelled;
    Load load{std::make_shared<const std::vector<std::vector<std::string>>>(
                  batches(bundleIds, [this](const std::string& id) { return images_.contains(id); })),
              std::make_shared<const gridmoor::IconCache::FetchMany>(std::move(fetch)), std::move(cancelled), generation_};
    loadBatch(std::move(load), 0);
}

// One batch on a worker; its images are stored when it is done, on this thread, and only then
// is the next batch started. Nothing on the worker touches the library or the scheduler, so a
// library or scheduler gone meanwhile is never reached.
void IconLibrary::loadBatch(Load load, std::size_t index) {
    if (index >= load.batches->size() || *load.cancelled) return;
    using Images = std::vector<std::pair<std::string, QImage>>;
    scheduler_.background<Images>(
        [cache = cache_, load, index] {
            // Cancelled while it waited for a worker: the phone is not asked at all.
            return *load.cancelled ? Images() : decodedBatch(*cache, (*load.batches)[index], *load.fetch);
        },
        [library = std::weak_ptr<IconLibrary*>(self_), load, index](Scheduler::Outcome<Images> outcome) {
            const auto self = library.lock();
            if (!self || (*self)->generation_ != load.generation) return;
            try {
                for (auto& [id, image] : std::move(outcome).get()) (*self)->set(id, std::move(image));
            } catch (...) {  // a batch that failed whole is only missing icons
            }
            (*self)->loadBatch(load, index + 1);
        });
}

void IconLibrary::useCache(std::shared_ptr<gridmoor::IconCache> cache) {
    cancelLoading();
    ++generation_;
    images_.clear();
    cache_ = std::move(cache);
    startWallpaper({});
}

void IconLibrary::setWallpaperShown(bool shown) {
    if (shown == wallpaperShown_) return;
    wallpaperShown_ = shown;
    ++wallpaperVersion_;
    emit wallpaperChanged();
}

void IconLibrary::setWallpaper(QImage image) {
    wallpaper_ = std::move(image);
    ++wallpaperVersion_;
    emit wallpaperChanged();
}

// A new load: loads still on their way are dropped when they land, and another phone's
// wallpaper goes at once.
void IconLibrary::startWallpaper(const std::string& key) {
    ++wallpaperLoad_;
    wallpaperFresh_ = false;
    if (key == wallpaperKey_ && !key.empty()) return;
    wallpaperKey_ = key;
    if (wallpaper_) {
        wallpaper_.reset();
        ++wallpaperVersion_;
        emit wallpaperChanged();
    }
}

void IconLibrary::loadWallpaper(const std::string& key, std::function<gridmoor::Bytes()> fetch) {
    startWallpaper(key);
    using Found = std::optional<QImage>;
    const auto land = [library = std::weak_ptr<IconLibrary*>(self_), load = wallpaperLoad_](bool fresh) {
        return [library, load, fresh](Scheduler::Outcome<Found> outcome) {
            const auto self = library.lock();
            if (!self || (*self)->wallpaperLoad_ != load) return;
            IconLibrary& icons = **self;
            try {
                Found image = std::move(outcome).get();
                if (!image || (!fresh && icons.wallpaperFresh_)) return;
                if (fresh) icons.wallpaperFresh_ = true;
                icons.setWallpaper(std::move(*image));
            } catch (...) {  // none: what is shown stays
            }
        };
    };
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    wallpaperCancel_ = cancelled;
    scheduler_.background<Found>([cache = cache_, key] { return keptWallpaper(*cache, key); }, land(false));
    scheduler_.background<Found>(
        [cache = cache_, key, fetch = std::move(fetch), cancelled] {
            // The phone went away while this waited for a worker: it is not asked.
            return *cancelled ? Found() : fetchedWallpaper(*cache, key, fetch);
        },
        land(true));
}

void IconLibrary::loadWallpaperSynchronously(const std::string& key, const std::function<gridmoor::Bytes()>& fetch) {
    startWallpaper(key);
    if (std::optional<QImage> image = fetchedWallpaper(*cache_, key, fetch)) {
        wallpaperFresh_ = true;
        setWallpaper(std::move(*image));
    } else if (std::optional<QImage> kept = keptWallpaper(*cache_, key)) {
        setWallpaper(std::move(*kept));
    }
}

void IconLibrary::cancelLoading() {
    if (loading_) *loading_ = true;
    if (wallpaperCancel_) *wallpaperCancel_ = true;
}

void IconLibrary::loadSynchronously(const std::vector<std::string>& bundleIds, const gridmoor::IconCache::FetchMany& fetch) {
    for (const auto& batch : batches(bundleIds, [this](const std::string& id) { return images_.contains(id); })) {
        for (auto& [id, image] : decodedBatch(*cache_, batch, fetch)) set(id, std::move(image));
    }
}

}  // namespace arranzo
