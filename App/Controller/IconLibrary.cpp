#include "Controller/IconLibrary.hpp"

#include <unordered_set>

namespace arranzo {

namespace {

// The icon decoded from PNG bytes, on the worker, so that the UI thread only stores it; none for
// empty bytes or bytes that are no image.
std::optional<QImage> decoded(const gridmoor::Bytes& bytes) {
    if (bytes.empty()) return std::nullopt;
    QImage image;
    if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG")) return std::nullopt;
    return image;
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
    auto work = batches(bundleIds, [this](const std::string& id) { return images_.contains(id); });
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    loading_ = cancelled;
    // The worker holds the cache and the library's liveness, never the library itself.
    std::weak_ptr<IconLibrary*> library = self_;
    Scheduler& scheduler = scheduler_;
    scheduler_.background<bool>(
        [work = std::move(work), fetch = std::move(fetch), cache = cache_, cancelled, library, &scheduler] {
            for (const auto& batch : work) {
                if (*cancelled) break;
                for (auto& [id, image] : decodedBatch(*cache, batch, fetch)) {
                    scheduler.post([library, id = std::move(id), image = std::move(image)]() mutable {
                        if (const auto self = library.lock()) (*self)->set(id, std::move(image));
                    });
                }
            }
            return true;
        },
        [](Scheduler::Outcome<bool>) {});
}

void IconLibrary::cancelLoading() {
    if (loading_) *loading_ = true;
}

void IconLibrary::loadSynchronously(const std::vector<std::string>& bundleIds, const gridmoor::IconCache::FetchMany& fetch) {
    for (const auto& batch : batches(bundleIds, [this](const std::string& id) { return images_.contains(id); })) {
        for (auto& [id, image] : decodedBatch(*cache_, batch, fetch)) set(id, std::move(image));
    }
}

}  // namespace arranzo
