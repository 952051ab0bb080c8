// The flat C interface over the device operations: argument checks, status codes, the
// per-thread last-error text, and memory that only the library allocates and frees.

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/Device.hpp"
#include "gridmoor_core.h"

// Carries C calls to the device operations and their results back as malloc'd memory. A call
// checks its arguments, runs the operation inside guarded, which turns exceptions into a status
// code, and then copies the C++ result into memory for the caller. Failures pass through fail,
// which fills the calling thread's two last-error slots. Arrays are built under a unique_ptr whose
// deleter frees a half-filled array, and are released to the caller only once complete. The handle
// owns its Device, so closing the handle destroys both.
struct GmDevice {
    std::unique_ptr<gridmoor::core::Device> device;
};

namespace {

using gridmoor::core::CoreError;

// Empty until the thread's first failure. A success does not clear it, so the text says something
// about a call only when that call returned a failure code.
thread_local std::optional<std::string> lastError;
// Set together with lastError, so the two describe the same failure.
thread_local std::int32_t lastAttempts = 1;

// Hands the code back so that a caller can record and return in one statement. Leaving out
// `attempts` resets the count to 1, so a refused argument does not inherit the tries of an earlier
// failure.
std::int32_t fail(std::int32_t code, std::string_view text, int attempts = 1) {
    // A text holding a NUL could not be read back whole; it is stored empty instead.
    lastError = text.find('\0') == std::string_view::npos ? std::string(text) : std::string();
    lastAttempts = attempts;
    return code;
}

// Decodes each sequence and checks the code point as well as the byte pattern. For C3 A9, extra is
// 1 and point starts at 3; the second byte makes it 3 << 6 | 0x29 = 0xE9, which is at least 0x80
// and so accepted. An empty text passes. The text must be NUL-terminated.
bool isUtf8(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        int extra;
        std::uint32_t point;
        if (*p < 0x80) {
            ++p;
            continue;
        } else if ((*p & 0xE0) == 0xC0) {
            extra = 1, point = *p & 0x1F;
        } else if ((*p & 0xF0) == 0xE0) {
            extra = 2, point = *p & 0x0F;
        } else if ((*p & 0xF8) == 0xF0) {
            extra = 3, point = *p & 0x07;
        } else {
            return false;
        }
        for (int i = 1; i <= extra; ++i) {
            // The terminating NUL fails this test too, so a sequence cut short by the end of the
            // text is refused before anything past the end is read.
            if ((p[i] & 0xC0) != 0x80) return false;
            point = point << 6 | (p[i] & 0x3F);
        }
        static constexpr std::uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        // Refuses a point written in more bytes than it needs, one past the Unicode range, and the
        // surrogates. C0 AF, for example, gives 0x2F, which is below the 0x80 that two bytes must
        // reach.
        if (point < smallest[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        p += extra + 1;
    }
    return true;
}

// Runs an operation; every exception becomes a code and the thread's last-error text.
template <typename Body>
std::int32_t guarded(Body&& body) {
    // No exception may cross into a C caller, so whatever the body raises stops here.
    try {
        body();
        return GM_OK;
    } catch (const CoreError& e) {
        // The one branch that passes on a count of tries; the others leave it at 1.
        return fail(e.code(), e.text(), e.attempts());
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, which would otherwise take it and report
        // the library's own wording.
        return fail(GM_ERR_OTHER, "out of memory");
    } catch (const std::exception& e) {
        return fail(GM_ERR_OTHER, e.what());
    } catch (...) {
        return fail(GM_ERR_OTHER, "unknown failure");
    }
}

// Gives a malloc'd, terminated copy that gm_string_free or the array's free function can release.
// A text with a NUL inside becomes an empty one, as in fail. Null means that memory ran out, and
// nothing is recorded here: a caller that reports it must call fail itself.
char* copyText(const std::string& text) {
    const std::size_t length = text.find('\0') == std::string::npos ? text.size() : 0;
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text.data(), length);
    copy[length] = '\0';
    return copy;
}

// The caller's buffer: malloc'd, exactly `bytes.size()` long; nothing for zero bytes.
std::int32_t handOut(const gridmoor::core::Bytes& bytes, std::uint8_t** out, std::size_t* outLen) {
    // Stays null for zero bytes, where malloc could return either null or a pointer. The outputs
    // are set only after the copy has succeeded, so a failure leaves them untouched.
    std::uint8_t* buffer = nullptr;
    if (!bytes.empty()) {
        buffer = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
        if (!buffer) return fail(GM_ERR_OTHER, "out of memory");
        std::memcpy(buffer, bytes.data(), bytes.size());
    }
    *out = buffer;
    *outLen = bytes.size();
    return GM_OK;
}

// The daemon a call names, else the one the environment or the platform names (raises when
// either cannot be read).
gridmoor::core::DaemonAddress daemonAt(const char* address) {
    return address ? gridmoor::core::parseDaemonAddress(address) : gridmoor::core::daemonAddress();
}

// A null text and one that is not UTF-8 both come out as no value, not as a failure.
std::optional<std::string> optionalText(const char* text) {
    if (!text || !isUtf8(text)) return std::nullopt;
    return std::string(text);
}

}  // namespace

extern "C" {

int32_t gm_list_devices(GmDeviceInfo** out, size_t* out_count) { return gm_list_devices_at(nullptr, out, out_count); }

int32_t gm_list_devices_at(const char* daemon_address, GmDeviceInfo** out, size_t* out_count) {
    if (!out || !out_count) return fail(GM_ERR_INVALID_ARGUMENT, "out/count is null");
    if (daemon_address && !isUtf8(daemon_address)) return fail(GM_ERR_INVALID_ARGUMENT, "daemon_address is not utf-8");
    std::vector<gridmoor::core::DeviceEntry> entries;
    // daemonAt is called inside the body because reading the address can raise as well.
    const std::int32_t code = guarded([&] { entries = gridmoor::core::listDevices(daemonAt(daemon_address)); });
    if (code != GM_OK) return code;
    // Answered before the allocation, since calloc for zero elements may return null, which below
    // is taken to mean that memory ran out.
    if (entries.empty()) {
        *out = nullptr;
        *out_count = 0;
        return GM_OK;
    }
    // Owned from the moment it exists, so that a failed copy frees whatever was made so far.
    const auto release = [count = entries.size()](GmDeviceInfo* infos) {
        for (std::size_t i = 0; i < count; ++i) std::free(infos[i].udid);
        std::free(infos);
    };
    // The zeroed memory matters to the deleter: it walks all the entries, and a udid not yet
    // filled in is null, which free ignores.
    std::unique_ptr<GmDeviceInfo, decltype(release)> infos(
        static_cast<GmDeviceInfo*>(std::calloc(entries.size(), sizeof(GmDeviceInfo))), release);
    if (!infos) return fail(GM_ERR_OTHER, "out of memory");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        infos.get()[i].udid = copyText(entries[i].udid);
        infos.get()[i].device_id = entries[i].deviceId;
        infos.get()[i].is_usb = entries[i].isUsb();
        if (!infos.get()[i].udid) return fail(GM_ERR_OTHER, "out of memory");
    }
    *out = infos.release();
    *out_count = entries.size();
    return GM_OK;
}

// The count must be the one returned with the array, since it decides how many udids are freed.
void gm_device_infos_free(GmDeviceInfo* infos, size_t count) {
    if (!infos || count == 0) return;
    for (size_t i = 0; i < count; ++i) std::free(infos[i].udid);
    std::free(infos);
}

int32_t gm_device_open(const char* udid, GmDevice** out) { return gm_device_open_at(nullptr, udid, out); }

int32_t gm_device_open_at(const char* daemon_address, const char* udid, GmDevice** out) {
    if (!out) return fail(GM_ERR_INVALID_ARGUMENT, "out is null");
    if (!udid || !isUtf8(udid)) return fail(GM_ERR_INVALID_ARGUMENT, "udid is null or not utf-8");
    if (daemon_address && !isUtf8(daemon_address)) return fail(GM_ERR_INVALID_ARGUMENT, "daemon_address is not utf-8");
    std::unique_ptr<gridmoor::core::Device> device;
    const std::int32_t code = guarded([&] { device = gridmoor::core::Device::open(daemonAt(daemon_address), udid); });
    if (code != GM_OK) return code;
    // This runs outside guarded, so it must report lack of memory as null and not throw. In that
    // case the initialiser is not run: `device` still owns the phone and lets go of it on return.
    auto* handle = new (std::nothrow) GmDevice{std::move(device)};
    if (!handle) return fail(GM_ERR_OTHER, "out of memory");
    *out = handle;
    return GM_OK;
}

void gm_device_close(GmDevice* device) { delete device; }

// Null can also mean that memory ran out, and then no new last-error text is recorded.
char* gm_device_name(const GmDevice* device) { return device ? copyText(device->device->name()) : nullptr; }

char* gm_device_product_version(const GmDevice* device) {
    return device ? copyText(device->device->productVersion()) : nullptr;
}

char* gm_device_class(const GmDevice* device) { return device ? copyText(device->device->deviceClass()) : nullptr; }

int32_t gm_device_get_icon_state(GmDevice* device, const char* format_version, uint8_t** out, size_t* out_len) {
    if (!device) return fail(GM_ERR_INVALID_ARGUMENT, "device is null");
    if (!out || !out_len) return fail(GM_ERR_INVALID_ARGUMENT, "out/len is null");
    gridmoor::core::Bytes bytes;
    // Encoding belongs inside the guarded body because it can raise too. `bytes` is declared
    // outside so that it outlives the lambda and can be handed out.
    const std::int32_t code = guarded([&] {
        const auto state = device->device->getIconState(optionalText(format_version));
        bytes = gridmoor::core::plist_bytes::encode(state.get());
    });
    return code != GM_OK ? code : handOut(bytes, out, out_len);
}

int32_t gm_device_set_icon_state(GmDevice* device, const uint8_t* plist, size_t len, const char* format_version) {
    if (!device) return fail(GM_ERR_INVALID_ARGUMENT, "device is null");
    if (!plist) return fail(GM_ERR_INVALID_ARGUMENT, "plist is null");
    // The length is not checked here; an empty list is left for decode to judge.
    return guarded([&] {
        // Read before anything is sent: bytes that are no property list never reach the phone.
        const auto state = gridmoor::core::plist_bytes::decode(plist, len);
        device->device->setIconState(state.get(), optionalText(format_version));
    });
}

int32_t gm_device_get_home_screen_metrics(GmDevice* device, uint8_t** out, size_t* out_len) {
    if (!device) return fail(GM_ERR_INVALID_ARGUMENT, "device is null");
    if (!out || !out_len) return fail(GM_ERR_INVALID_ARGUMENT, "out/len is null");
    gridmoor::core::Bytes bytes;
    const std::int32_t code = guarded([&] {
        // Short: a tiny answer, asked while the first page waits to be drawn.
        const auto answer = device->device->getHomeScreenIconMetrics(std::chrono::seconds(10));
        bytes = gridmoor::core::plist_bytes::encode(answer.get());
    });
    return code != GM_OK ? code : handOut(bytes, out, out_len);
}

int32_t gm_device_get_wallpaper_png(GmDevice* device, uint8_t** out, size_t* out_len) {
    if (!device) return fail(GM_ERR_INVALID_ARGUMENT, "device is null");
    if (!out || !out_len) return fail(GM_ERR_INVALID_ARGUMENT, "out/len is null");
    gridmoor::core::Bytes bytes;
    // Short: a wallpaper is a nicety, and the icons wait behind it on the same connection.
    const std::int32_t code = guarded([&] { bytes = device->device->getWallpaperPng(std::chrono::seconds(15)); });
    return code != GM_OK ? code : handOut(bytes, out, out_len);
}

int32_t gm_device_get_icon_png(GmDevice* device, const char* bundle_id, uint8_t** out, size_t* out_len) {
    if (!device) return fail(GM_ERR_INVALID_ARGUMENT, "device is null");
    if (!out || !out_len) return fail(GM_ERR_INVALID_ARGUMENT, "out/len is null");
    if (!bundle_id || !isUtf8(bundle_id)) return fail(GM_ERR_INVALID_ARGUMENT, "bundle_id is null or not utf-8");
    gridmoor::core::Bytes bytes;
    const std::int32_t code = guarded([&] { bytes = device->device->getIconPng(bundle_id); });
    return code != GM_OK ? code : handOut(bytes, out, out_len);
}

int32_t gm_device_get_icon_pngs(GmDevice* device, const char* const* bundle_ids, size_t count, GmIconResult** out) {
    if (!device) return fail(GM_ERR_INVALID_ARGUMENT, "device is null");
    if (!out) return fail(GM_ERR_INVALID_ARGUMENT, "out is null");
    // A null list is accepted when the count is 0.
    if (count > 0 && !bundle_ids) return fail(GM_ERR_INVALID_ARGUMENT, "bundle_ids is null");
    std::vector<std::string> ids;
    ids.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // One bad id refuses the whole batch before the phone is asked for anything; the text
        // gives its zero-based position.
        if (!bundle_ids[i] || !isUtf8(bundle_ids[i])) {
            return fail(GM_ERR_INVALID_ARGUMENT, "bundle_ids[" + std::to_string(i) + "] is null or not utf-8");
        }
        ids.emplace_back(bundle_ids[i]);
    }
    std::vector<gridmoor::core::IconFetch> fetched;
    if (const std::int32_t code = guarded([&] { fetched = device->device->getIconPngs(ids); }); code != GM_OK) return code;
    if (count == 0) {
        *out = nullptr;
        return GM_OK;
    }
    const auto release = [count](GmIconResult* results) { gm_icon_results_free(results, count); };
    // Zeroed entries start as GM_OK with null pointers, so the deleter can free a partly filled
    // array, and the PNG branch below need not set the status.
    std::unique_ptr<GmIconResult, decltype(release)> results(static_cast<GmIconResult*>(std::calloc(count, sizeof(GmIconResult))),
                                                             release);
    if (!results) return fail(GM_ERR_OTHER, "out of memory");
    for (size_t i = 0; i < count; ++i) {
        GmIconResult& result = results.get()[i];
        // Relies on getIconPngs giving one entry per id in the same order, as entry i answers
        // bundle_ids[i]. A failed icon fills only its own entry and the loop goes on; only lack of
        // memory gives up the whole array.
        if (const auto& error = fetched[i].error) {
            result.status = error->code();
            result.error = copyText(error->text());
            if (!result.error) return fail(GM_ERR_OTHER, "out of memory");
        } else if (handOut(fetched[i].png, &result.png, &result.png_len) != GM_OK) {
            // handOut has already recorded the failure's text.
            return GM_ERR_OTHER;
        }
    }
    *out = results.release();
    return GM_OK;
}

// Also the deleter for a batch still being filled, so it must accept entries whose pointers are
// null.
void gm_icon_results_free(GmIconResult* results, size_t count) {
    if (!results) return;
    for (size_t i = 0; i < count; ++i) {
        gm_bytes_free(results[i].png, results[i].png_len);
        std::free(results[i].error);
    }
    std::free(results);
}

int32_t gm_device_installed_apps(GmDevice* device, GmInstalledApp** out, size_t* out_count) {
    if (!device) return fail(GM_ERR_INVALID_ARGUMENT, "device is null");
    if (!out || !out_count) return fail(GM_ERR_INVALID_ARGUMENT, "out/count is null");
    std::vector<gridmoor::core::InstalledApp> apps;
    if (const std::int32_t code = guarded([&] { apps = device->device->installedApps(); }); code != GM_OK) return code;
    *out = nullptr;
    *out_count = 0;
    // The outputs already hold null and 0 here, which is the whole answer for no apps. They also
    // stay so if an allocation below fails, whereas a failed device operation returns before they
    // are touched.
    if (apps.empty()) return GM_OK;
    const auto release = [count = apps.size()](GmInstalledApp* made) { gm_installed_apps_free(made, count); };
    std::unique_ptr<GmInstalledApp, decltype(release)> made(static_cast<GmInstalledApp*>(std::calloc(apps.size(), sizeof(GmInstalledApp))),
                                                            release);
    if (!made) return fail(GM_ERR_OTHER, "out of memory");
    for (std::size_t i = 0; i < apps.size(); ++i) {
        GmInstalledApp& app = made.get()[i];
        app.bundle_id = copyText(apps[i].bundleId);
        app.display_name = copyText(apps[i].displayName);
        app.version = copyText(apps[i].version);
        app.is_system = apps[i].system;
        // Checked once after the three copies: the deleter frees those that were made and ignores
        // the null ones.
        if (!app.bundle_id || !app.display_name || !app.version) return fail(GM_ERR_OTHER, "out of memory");
    }
    *out = made.release();
    *out_count = apps.size();
    return GM_OK;
}

// Serves both the caller and the deleter above, so null texts in an entry are allowed.
void gm_installed_apps_free(GmInstalledApp* apps, size_t count) {
    if (!apps) return;
    for (size_t i = 0; i < count; ++i) {
        std::free(apps[i].bundle_id);
        std::free(apps[i].display_name);
        std::free(apps[i].version);
    }
    std::free(apps);
}

void gm_bytes_free(uint8_t* bytes, size_t len) {
    // Zero bytes are handed out as null, so there is nothing to free for a length of 0. Pass the
    // length that came with the buffer: with 0, a real buffer would not be released.
    if (bytes && len > 0) std::free(bytes);
}

void gm_string_free(char* text) { std::free(text); }

// Points into this thread's lastError, which the next failure overwrites; copy the text to keep it
// longer.
const char* gm_last_error_message(void) { return lastError ? lastError->c_str() : nullptr; }

int32_t gm_last_error_attempts(void) { return lastAttempts; }

}  // extern "C"
