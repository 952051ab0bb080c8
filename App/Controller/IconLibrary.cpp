#include "Controller/IconLibrary.hpp"

#include <unordered_set>

namespace arranzo {

namespace {

// The icon decoded from the cache's or `fetch`'s bytes; none for a failure, empty bytes or no image.
std::optional<QImage> decodedIcon(gridmoor::IconCache& cache, const std::string& bundleId, const gridmoor::IconCache::Fetch& fetch) {
    gridmoor::Bytes bytes;
    try {
        bytes = cache.png(bundleId, fetch);
    } catch (...) {  // a failed icon is only a missing one
        return std::nullopt;
    }
    if (bytes.empty()) return std::nullopt;
    // Decoded on the worker, so the UI thread only stores the image.
    QImage image;
    if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG")) return std::nullopt;
    return image;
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

void IconLibrary::load(const std::vector<std::string>& bundleIds, gridmoor::IconCache::Fetch fetch) {
    cancelLoading();
    std::vector<std::string> work;
    std::unordered_set<std::string> listed;
    for (const std::string& id : bundleIds) {
        if (!images_.contains(id) && listed.insert(id).second) work.push_back(id);
    }
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    loading_ = cancelled;
    // The worker holds the cache and the library's liveness, never the library itself.
    std::weak_ptr<IconLibrary*> library = self_;
    Scheduler& scheduler = scheduler_;
    scheduler_.background<bool>(
        [work = std::move(work), fetch = std::move(fetch), cache = cache_, cancelled, library, &scheduler] {
            for (const std::string& id : work) {
                if (*cancelled) break;
                auto image = decodedIcon(*cache, id, fetch);
                if (!image) continue;
                scheduler.post([library, id, image = std::move(*image)]() mutable {
                    if (const auto self = library.lock()) (*self)->set(id, std::move(image));
                });
            }
            return true;
        },
        [](Scheduler::Outcome<bool>) {});
}

void IconLibrary::cancelLoading() {
    if (loading_) *loading_ = true;
}

void IconLibrary::loadSynchronously(const std::vector<std::string>& bundleIds, const gridmoor::IconCache::Fetch& fetch) {
    for (const std::string& id : bundleIds) {
        if (images_.contains(id)) continue;
        if (auto image = decodedIcon(*cache_, id, fetch)) set(id, std::move(*image));
    }
}

}  // namespace arranzo
