/* gridmoor_core: the part of Arranzo that talks to the phone, behind a flat C interface.
 *
 * Every function that can fail returns a status code and records a text describing the
 * failure in a per-thread slot (gm_last_error_message). Memory the library hands out is
 * released only through the matching gm_ free function. One handle must not be used by two
 * calls at the same time; different handles may. Phone operations block the calling thread
 * for up to 30 seconds each. */
#ifndef GRIDMOOR_CORE_H
#define GRIDMOOR_CORE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    GM_OK = 0,
    GM_ERR_INVALID_ARGUMENT = -1, /* a required pointer is null, or a text is not UTF-8 */
    GM_ERR_OTHER = -2,            /* any other device-services error */
    GM_ERR_NOT_FOUND = -3,        /* no attached phone with that udid */
    GM_ERR_NOT_PAIRED = -4,       /* no pairing record, or the phone rejects it */
    GM_ERR_LOCKED = -5,           /* the phone is locked */
    GM_ERR_TIMEOUT = -6,          /* 30 seconds elapsed */
    GM_ERR_PLIST = -7             /* a property list could not be read or written */
};

/* Found in the last-error text when the USB multiplexing daemon cannot be reached at all (not
   installed, not running, or its socket refused), so that callers can say how to get it. */
#define GM_DAEMON_UNREACHABLE_TEXT "cannot reach the USB multiplexing daemon"

/* Found in the last-error text when a connection to the phone failed or was closed under an
   operation (on a connection the operation itself opened), so that callers can say so in
   plain words. */
#define GM_CONNECTION_LOST_TEXT "connection to the device failed"

/* Every operation tries a step again, on a new connection, when the connection is cut under it
 * (closed, reset or broken before the answer was whole), up to 5 times in all within its limit.
 * A refusal (locked, not trusted, a service refused) is never tried again. A write of the layout
 * is tried once: whether a cut write reached the phone only a read of the layout can tell. */

/* One opened phone; opaque. */
typedef struct GmDevice GmDevice;

/* One attachment the USB multiplexing daemon reports. */
typedef struct GmDeviceInfo {
    char* udid;         /* owned by the array; never null */
    uint32_t device_id; /* the daemon's attachment id */
    bool is_usb;        /* attached by USB (not by network) */
} GmDeviceInfo;

int32_t gm_list_devices(GmDeviceInfo** out, size_t* out_count);
void gm_device_infos_free(GmDeviceInfo* infos, size_t count);

int32_t gm_device_open(const char* udid, GmDevice** out);

/* The same two through the daemon at `daemon_address` ("UNIX:/path", "host:port" or
 * "[v6]:port") instead of the one USBMUXD_SOCKET_ADDRESS or the platform names; null means
 * that one. A phone opened so keeps that daemon for all its operations. */
int32_t gm_list_devices_at(const char* daemon_address, GmDeviceInfo** out, size_t* out_count);
int32_t gm_device_open_at(const char* daemon_address, const char* udid, GmDevice** out);
void gm_device_close(GmDevice* device);

/* New texts, to be freed with gm_string_free; null for a null handle. */
char* gm_device_name(const GmDevice* device);
char* gm_device_product_version(const GmDevice* device);
/* lockdown's DeviceClass ("iPhone", "iPad"); empty when the device gave none. */
char* gm_device_class(const GmDevice* device);

/* The Home Screen layout as a binary property list, to be freed with gm_bytes_free. */
int32_t gm_device_get_icon_state(GmDevice* device, const char* format_version, uint8_t** out, size_t* out_len);
/* Writes a layout given as a binary or XML property list; the bytes are only read. */
int32_t gm_device_set_icon_state(GmDevice* device, const uint8_t* plist, size_t len, const char* format_version);
/* The PNG of an app's icon, to be freed with gm_bytes_free. */
int32_t gm_device_get_icon_png(GmDevice* device, const char* bundle_id, uint8_t** out, size_t* out_len);

/* The device's answer to the home-screen service's getHomeScreenIconMetrics (a dictionary of
 * its grid's counts and sizes) as a binary property list, to be freed with gm_bytes_free; an
 * operation of at most 10 seconds. A device that does not know the request closes the
 * connection without an answer: GM_ERR_OTHER, and the next call opens a new connection. */
int32_t gm_device_get_home_screen_metrics(GmDevice* device, uint8_t** out, size_t* out_len);

/* The Home Screen wallpaper as the phone renders it, a PNG to be freed with gm_bytes_free: from
 * getWallpaperPreviewImage, else from the older getHomeScreenWallpaperPNGData; an operation of at
 * most 15 seconds. A device hangs up on a request it does not know: each is asked at most twice,
 * and GM_OK with no bytes (null, 0) means the phone gave none. The bytes come from the phone:
 * check them as any outside image before decoding. */
int32_t gm_device_get_wallpaper_png(GmDevice* device, uint8_t** out, size_t* out_len);

/* One icon of a batch: its PNG, or why it could not be fetched. */
typedef struct GmIconResult {
    int32_t status;  /* GM_OK, or the code fetching this icon alone would have returned */
    uint8_t* png;    /* with GM_OK: the PNG (null when the phone sent no bytes) */
    size_t png_len;
    char* error;     /* otherwise: the failure's text, as gm_last_error_message would give it */
} GmIconResult;

/* The icons of `count` apps as one operation of at most 30 seconds: the requests go out back
 * to back on one connection while the answers are read. One result per id, in order, each
 * with its own status; the array is freed with gm_icon_results_free. Any failure drops the
 * connection. A cut costs no icon: the icon in flight and the rest are asked for again on a new
 * connection, after a pause, until cuts in a row with nothing answered use up the tries. Any
 * other failure fails the icon it hit, and the rest are asked for again on a new connection.
 * The return value is GM_OK unless an argument is invalid or memory runs out. */
int32_t gm_device_get_icon_pngs(GmDevice* device, const char* const* bundle_ids, size_t count, GmIconResult** out);
void gm_icon_results_free(GmIconResult* results, size_t count);

/* One app installed on the phone that a Home Screen can show. */
typedef struct GmInstalledApp {
    char* bundle_id;    /* owned by the array; never null */
    char* display_name; /* never null: the bundle id when the phone gives no name */
    char* version;      /* never null; empty when the phone gives none */
    bool is_system;     /* a system app rather than one the user installed */
} GmInstalledApp;

/* The installed apps, from the installation proxy (one Browse, read across its batches until
 * it is complete) as one operation of at most 30 seconds: the user's apps and the system apps
 * a Home Screen can show, each once, in the phone's order. Freed with gm_installed_apps_free;
 * no apps is a null array and a count of 0. */
int32_t gm_device_installed_apps(GmDevice* device, GmInstalledApp** out, size_t* out_count);
void gm_installed_apps_free(GmInstalledApp* apps, size_t count);

void gm_bytes_free(uint8_t* bytes, size_t len);
void gm_string_free(char* text);

/* The calling thread's last failure, or null when none was recorded on it. Owned by the
 * library; valid until the next failure on the same thread. */
const char* gm_last_error_message(void);

/* How many times the calling thread's last failed operation tried the step that failed: more
 * than 1 when the connection was cut under it and the step was tried again on a new one (after
 * pauses of 0.1, 0.3, 1 and 1 second, within the operation's limit). 1 when none was recorded. */
int32_t gm_last_error_attempts(void);

#ifdef __cplusplus
}
#endif

#endif /* GRIDMOOR_CORE_H */
