/* The C interface used from C, as the header promises: it compiles as C and a whole round
 * (list, open, read, icon, errors, frees) works. Returns 0, or the line that went wrong. */

#include <stdio.h>
#include <string.h>

#include "gridmoor_core.h"

#define CHECK(condition) \
    do { \
        if (!(condition)) return __LINE__; \
    } while (0)

int c_interface_round(const char* expected_name, const char* bundle_id) {
    GmDeviceInfo* infos = NULL;
    size_t count = 0;
    CHECK(gm_list_devices(&infos, &count) == GM_OK);
    CHECK(count == 1 && infos != NULL && infos[0].is_usb && infos[0].device_id > 0);

    GmDevice* device = NULL;
    CHECK(gm_device_open(infos[0].udid, &device) == GM_OK && device != NULL);
    gm_device_infos_free(infos, count);

    char* name = gm_device_name(device);
    CHECK(name != NULL && strcmp(name, expected_name) == 0);
    gm_string_free(name);

    uint8_t* state = NULL;
    size_t state_len = 0;
    CHECK(gm_device_get_icon_state(device, "2", &state, &state_len) == GM_OK);
    CHECK(state_len > 8 && memcmp(state, "bplist00", 8) == 0);

    uint8_t* png = NULL;
    size_t png_len = 0;
    CHECK(gm_device_get_icon_png(device, bundle_id, &png, &png_len) == GM_OK);
    CHECK(png_len > 8 && memcmp(png + 1, "PNG", 3) == 0);
    gm_bytes_free(png, png_len);

    /* A batch: one result per id, in order, each with its own status. */
    const char* ids[] = {bundle_id, "com.nytimes.crossword"};
    GmIconResult* results = NULL;
    CHECK(gm_device_get_icon_pngs(device, ids, 2, &results) == GM_OK && results != NULL);
    CHECK(results[0].status == GM_OK && results[0].png_len > 8 && results[0].error == NULL);
    CHECK(results[1].status == GM_OK && results[1].png == NULL && results[1].png_len == 0);
    gm_icon_results_free(results, 2);

    /* Bytes that are no property list never reach the phone, and the handle stays usable. */
    CHECK(gm_device_set_icon_state(device, (const uint8_t*)"nonsense", 8, NULL) == GM_ERR_PLIST);
    CHECK(gm_last_error_message() != NULL);
    CHECK(gm_device_set_icon_state(device, state, state_len, "2") == GM_OK);
    gm_bytes_free(state, state_len);

    CHECK(gm_device_open(NULL, NULL) == GM_ERR_INVALID_ARGUMENT);
    CHECK(strcmp(gm_last_error_message(), "out is null") == 0);

    gm_device_close(device);
    return 0;
}
