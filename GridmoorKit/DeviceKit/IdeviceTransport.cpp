/*
 * Turns the core library's C calls into the transport and session interfaces: the transport lists
 * phones and opens one, and the session it returns owns that phone's handle. A fallible call
 * starts from null out-parameters, compares the status with GM_OK, then either throws a
 * DeviceError or copies the library's memory into C++ storage. The phone's texts are read once
 * during construction, so their getters need neither the lock nor the phone. Operations that reach
 * the phone take the session's lock before the library call and hold it through the copy or the
 * throw.
 */
#include "DeviceKit/IdeviceTransport.hpp"

#include "gridmoor_core.h"

namespace gridmoor {

namespace {

// The library's buffers are owned from the moment they are handed over, so that a copy that
// throws frees them all the same.
struct TextFree {
    void operator()(char* text) const { gm_string_free(text); }
};
using OwnedText = std::unique_ptr<char, TextFree>;

// A null text becomes an empty string, which is how the getters report a name, version or class
// that the phone did not give.
std::string takeText(char* text) {
    const OwnedText owned(text);
    return owned ? std::string(owned.get()) : std::string();
}

// Copies a library buffer and gives it back; the error is built before the lock is released
// by the caller, so the thread's last-error text is this call's.
Bytes takeBytes(std::uint8_t* data, std::size_t length) {
    // The library wants the length back together with the pointer, so the deleter carries it.
    // unique_ptr skips the deleter for null, so an answer without a buffer frees nothing.
    const auto release = [length](std::uint8_t* p) { gm_bytes_free(p, length); };
    const std::unique_ptr<std::uint8_t, decltype(release)> owned(data, release);
    return owned ? Bytes(data, data + length) : Bytes();
}

// The pointer borrows from the caller's optional and is good only while that lives unchanged; here
// it goes straight into one library call. An absent value becomes null, while an empty string
// stays a non-null pointer.
const char* orNull(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

}  // namespace

std::vector<DeviceInfo> IdeviceTransport::listDevices() {
    GmDeviceInfo* infos = nullptr;
    std::size_t count = 0;
    if (const std::int32_t code = gm_list_devices_at(orNull(daemonAddress_), &infos, &count); code != GM_OK) throw DeviceError::fromLastCoreError(code);
    const auto release = [count](GmDeviceInfo* p) { gm_device_infos_free(p, count); };
    // Owned before the copying starts, so a push_back that throws still frees the whole array with
    // the count the library reported.
    const std::unique_ptr<GmDeviceInfo, decltype(release)> owned(infos, release);
    std::vector<DeviceInfo> devices;
    // A null array leaves the list empty, which means no phone and is not an error.
    if (infos) {
        devices.reserve(count);
        for (std::size_t i = 0; i < count; ++i) devices.push_back({infos[i].udid, infos[i].device_id, infos[i].is_usb});
    }
    return devices;
}

std::shared_ptr<DeviceSession> IdeviceTransport::open(const std::string& udid) {
    GmDevice* handle = nullptr;
    if (const std::int32_t code = gm_device_open_at(orNull(daemonAddress_), udid.c_str(), &handle); code != GM_OK) throw DeviceError::fromLastCoreError(code);
    // The session's constructor reads from the handle at once and later operations use it
    // unchecked, so a null must stop here even after GM_OK.
    if (!handle) throw DeviceError(DeviceError::Kind::idevice, "open returned no handle");
    // The handle gets its owner before make_shared allocates: if the allocation or the constructor
    // throws, the phone is closed again.
    return std::make_shared<IdeviceSession>(IdeviceSession::OwnedHandle(handle));
}

void IdeviceSession::HandleClose::operator()(GmDevice* handle) const { gm_device_close(handle); }

// No lock is needed, as no other thread can have the session yet. If copying a text throws,
// `handle` still owns the phone and closes it.
IdeviceSession::IdeviceSession(OwnedHandle handle)
    : name_(takeText(gm_device_name(handle.get()))), productVersion_(takeText(gm_device_product_version(handle.get()))),
      deviceClass_(takeText(gm_device_class(handle.get()))), handle_(std::move(handle)) {}

Bytes IdeviceSession::readIconState(const std::optional<std::string>& formatVersion) {
    const std::lock_guard guard(lock_);
    std::uint8_t* data = nullptr;
    std::size_t length = 0;
    if (const std::int32_t code = gm_device_get_icon_state(handle_.get(), orNull(formatVersion), &data, &length); code != GM_OK) {
        throw DeviceError::fromLastCoreError(code);
    }
    return takeBytes(data, length);
}

void IdeviceSession::writeIconState(const Bytes& layout, const std::optional<std::string>& formatVersion) {
    const std::lock_guard guard(lock_);
    static const std::uint8_t empty = 0;
    // data() of an empty vector may be null, so a valid address is passed with length 0.
    const std::uint8_t* data = layout.empty() ? &empty : layout.data();
    if (const std::int32_t code = gm_device_set_icon_state(handle_.get(), data, layout.size(), orNull(formatVersion)); code != GM_OK) {
        throw DeviceError::fromLastCoreError(code);
    }
}

Bytes IdeviceSession::homeScreenMetrics() {
    const std::lock_guard guard(lock_);
    std::uint8_t* data = nullptr;
    std::size_t length = 0;
    if (const std::int32_t code = gm_device_get_home_screen_metrics(handle_.get(), &data, &length); code != GM_OK) {
        throw DeviceError::fromLastCoreError(code);
    }
    return takeBytes(data, length);
}

Bytes IdeviceSession::wallpaperPNG() {
    const std::lock_guard guard(lock_);
    std::uint8_t* data = nullptr;
    std::size_t length = 0;
    if (const std::int32_t code = gm_device_get_wallpaper_png(handle_.get(), &data, &length); code != GM_OK) {
        throw DeviceError::fromLastCoreError(code);
    }
    // Success with a null buffer comes back as empty bytes, which means no wallpaper; only a
    // status other than GM_OK raises.
    return takeBytes(data, length);
}

Bytes IdeviceSession::iconPNG(const std::string& bundleId) {
    const std::lock_guard guard(lock_);
    std::uint8_t* data = nullptr;
    std::size_t length = 0;
    if (const std::int32_t code = gm_device_get_icon_png(handle_.get(), bundleId.c_str(), &data, &length); code != GM_OK) {
        throw DeviceError::fromLastCoreError(code);
    }
    return takeBytes(data, length);
}

std::vector<DeviceSession::IconResult> IdeviceSession::iconPNGs(const std::vector<std::string>& bundleIds) {
    std::vector<const char*> ids;
    ids.reserve(bundleIds.size());
    // These pointers borrow from `bundleIds`, which must stay unchanged until the library call
    // returns.
    for (const std::string& id : bundleIds) ids.push_back(id.c_str());
    const std::lock_guard guard(lock_);
    GmIconResult* fetched = nullptr;
    // This status is about the batch as a whole and raises; a single icon's failure is in its own
    // entry below.
    if (const std::int32_t code = gm_device_get_icon_pngs(handle_.get(), ids.data(), ids.size(), &fetched); code != GM_OK) {
        throw DeviceError::fromLastCoreError(code);
    }
    // The call reports no count, so the number of ids serves for both reading and freeing: three
    // ids mean entries 0 to 2, in the order asked.
    const auto release = [count = ids.size()](GmIconResult* p) { gm_icon_results_free(p, count); };
    const std::unique_ptr<GmIconResult, decltype(release)> owned(fetched, release);
    std::vector<IconResult> results;
    results.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const GmIconResult& r = fetched[i];
        if (r.status == GM_OK) {
            results.push_back({r.png ? Bytes(r.png, r.png + r.png_len) : Bytes(), std::nullopt});
        } else {
            // Built from the entry's own status and text, since one last-error text could not
            // describe several failed icons. It must be done before `owned` frees the entries.
            results.push_back({Bytes(), DeviceError::fromCoreError(r.status, r.error ? r.error : "")});
        }
    }
    return results;
}

std::vector<InstalledApp> IdeviceSession::installedApps() {
    const std::lock_guard guard(lock_);
    GmInstalledApp* apps = nullptr;
    std::size_t count = 0;
    if (const std::int32_t code = gm_device_installed_apps(handle_.get(), &apps, &count); code != GM_OK) {
        throw DeviceError::fromLastCoreError(code);
    }
    const auto release = [count](GmInstalledApp* p) { gm_installed_apps_free(p, count); };
    const std::unique_ptr<GmInstalledApp, decltype(release)> owned(apps, release);
    std::vector<InstalledApp> installed;
    installed.reserve(count);
    // With the null check in the loop condition, a null array gives an empty list whatever `count`
    // says.
    for (std::size_t i = 0; i < count && apps; ++i) installed.push_back({apps[i].bundle_id, apps[i].display_name, apps[i].version, apps[i].is_system});
    return installed;
}

}  // namespace gridmoor
