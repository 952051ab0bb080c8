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
