#pragma once

#include <QImage>
#include <QObject>

#include <atomic>
#include <functional>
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
    /// Stops the running load before its next batch, and the wallpaper's before the phone is
    /// asked (the phone it asks has gone away).
    void cancelLoading();
    /// Starts again on another cache (the demo phone's, or the user's again): the images go,
    /// and a batch still on its way is dropped when it lands. Icons of one phone never stand in
    /// for another's.
    void useCache(std::shared_ptr<gridmoor::IconCache> cache);
    /// The same work on the calling thread, before returning; the running load is left alone.
    void loadSynchronously(const std::vector<std::string>& bundleIds, const gridmoor::IconCache::FetchMany& fetch);

    /// The phone's Home Screen wallpaper, at most `wallpaperHeight` pixels high, while one has
    /// arrived and wallpapers are shown; none otherwise, and the views draw their own.
    const QImage* wallpaper() const { return wallpaperShown_ && wallpaper_ ? &*wallpaper_ : nullptr; }
    /// Counts the changes of `wallpaper()`, so that copies made from it can tell they are old.
    std::uint64_t wallpaperVersion() const { return wallpaperVersion_; }
    bool wallpaperShown() const { return wallpaperShown_; }
    void setWallpaperShown(bool shown);
    /// Enough for the phone drawn at its largest on a screen of twice the pixels.
    static constexpr int wallpaperHeight = 1800;
    /// Loads the wallpaper of the phone `key` (its udid) on workers: the one kept from an earlier
    /// run first, then the phone's own (`fetch`), which replaces it and is kept for next time.
    /// Each arrival is announced with `wallpaperChanged`. Bytes that fail the checks of an
    /// outside image, and a fetch that fails or gives nothing, leave what is shown. Another
    /// phone's wallpaper goes at once.
    void loadWallpaper(const std::string& key, std::function<gridmoor::Bytes()> fetch);
    /// The same on the calling thread, before returning.
    void loadWallpaperSynchronously(const std::string& key, const std::function<gridmoor::Bytes()>& fetch);

signals:
    void imageArrived(const QString& bundleId);
    void wallpaperChanged();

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
    void setWallpaper(QImage image);
    void startWallpaper(const std::string& key);

    std::shared_ptr<gridmoor::IconCache> cache_;
    Scheduler& scheduler_;
    std::unordered_map<std::string, QImage> images_;
    std::shared_ptr<std::atomic<bool>> loading_;  // the running load's cancel flag
    std::shared_ptr<std::atomic<bool>> wallpaperCancel_;  // the phone's wallpaper, not asked yet
    std::uint64_t generation_ = 0;                // counts the caches used
    std::optional<QImage> wallpaper_;
    std::string wallpaperKey_;                    // the phone it belongs to
    std::uint64_t wallpaperLoad_ = 0;             // counts the wallpaper loads, so a late one is dropped
    bool wallpaperFresh_ = false;                 // the phone's own has come: a kept one no longer replaces it
    bool wallpaperShown_ = true;
    std::uint64_t wallpaperVersion_ = 0;
    std::shared_ptr<IconLibrary*> self_;          // held weakly by loads, so a discarded library is never written
};

}  // namespace arranzo
