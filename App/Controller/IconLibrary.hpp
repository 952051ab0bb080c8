#pragma once

#include <QImage>
#include <QObject>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Controller/Scheduler.hpp"
#include "IconCache/IconCache.hpp"

namespace arranzo {

/// The app icons the views draw, decoded, by bundle id. Lives on the UI thread and fills
/// itself in the background from the icon cache, which asks the phone only for icons it has
/// never seen. Images only grow: an icon once here is never loaded again.
class IconLibrary final : public QObject {
    Q_OBJECT

public:
    /// `scheduler` must outlive the library.
    IconLibrary(std::shared_ptr<gridmoor::IconCache> cache, Scheduler& scheduler, QObject* parent = nullptr);
    ~IconLibrary() override;

    /// The icon of an app, when it has arrived.
    std::optional<QImage> image(const std::string& bundleId) const;
    std::size_t size() const { return images_.size(); }
    /// The icon cache behind the images, for work that wants the PNG bytes themselves.
    const std::shared_ptr<gridmoor::IconCache>& cache() const { return cache_; }

    /// Icons missing from the cache are asked of the phone this many at a time, so that a
    /// cancelled load stops soon and the first icons show before the last arrive.
    static constexpr std::size_t batchSize = 32;

    /// Loads the icons not yet here, in order, each id once, on a worker; each arrival is
    /// announced with `imageArrived`. Cancels the previous load, which stops before its next
    /// batch. `fetch` must be safe on any thread; its failures and empty answers leave no image.
    void load(const std::vector<std::string>& bundleIds, gridmoor::IconCache::FetchMany fetch);
    /// Stops the running load before its next batch (the phone it asks has gone away).
    void cancelLoading();
    /// Starts again on another cache (the demo phone's, or the user's again): the images go,
    /// and a batch still on its way is dropped when it lands. Icons of one phone never stand in
    /// for another's.
    void useCache(std::shared_ptr<gridmoor::IconCache> cache);
    /// The same work on the calling thread, before returning; the running load is left alone.
    void loadSynchronously(const std::vector<std::string>& bundleIds, const gridmoor::IconCache::FetchMany& fetch);

signals:
    void imageArrived(const QString& bundleId);

private:
    // A load under way: its batches, its fetch and its cancel flag, shared by its steps.
    struct Load {
        std::shared_ptr<const std::vector<std::vector<std::string>>> batches;
        std::shared_ptr<const gridmoor::IconCache::FetchMany> fetch;
        std::shared_ptr<std::atomic<bool>> cancelled;
        std::uint64_t generation = 0;  // of the cache it reads
    };
    void loadBatch(Load load, std::size_t index);
    void set(const std::string& bundleId, QImage image);

    std::shared_ptr<gridmoor::IconCache> cache_;
    Scheduler& scheduler_;
    std::unordered_map<std::string, QImage> images_;
    std::shared_ptr<std::atomic<bool>> loading_;  // the running load's cancel flag
    std::uint64_t generation_ = 0;                // counts the caches used
    std::shared_ptr<IconLibrary*> self_;          // held weakly by loads, so a discarded library is never written
};

}  // namespace arranzo
