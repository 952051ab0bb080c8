/* For comparison only, never shipped: the work of `arranzoctl device icons` with a fresh cache
 * done by a plain client of Debian's libimobiledevice. It opens the first phone (or UDID),
 * starts the home-screen service, reads the layout and fetches every app's icon on that one
 * service connection, one request after another, keeping nothing.
 *
 *   USBMUXD_SOCKET_ADDRESS=UNIX:/path/to/sim.sock build/bin/ReferenceIconClient [UDID]
 */

#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/sbservices.h>
#include <plist/plist.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct Ids {
    char** items;
    size_t count, capacity;
};

static int known(const struct Ids* ids, const char* id) {
    for (size_t i = 0; i < ids->count; ++i) {
        if (strcmp(ids->items[i], id) == 0) return 1;
    }
    return 0;
}

/* Every "bundleIdentifier" in the layout, folders included, each once, in document order. */
static void collect(plist_t node, struct Ids* ids) {
    if (plist_get_node_type(node) == PLIST_ARRAY) {
        for (uint32_t i = 0; i < plist_array_get_size(node); ++i) collect(plist_array_get_item(node, i), ids);
        return;
    }
    if (plist_get_node_type(node) != PLIST_DICT) return;
    plist_t id = plist_dict_get_item(node, "bundleIdentifier");
    if (id && plist_get_node_type(id) == PLIST_STRING) {
        char* text = NULL;
        plist_get_string_val(id, &text);
        if (known(ids, text)) {
            free(text);
        } else {
            if (ids->count == ids->capacity) {
                ids->capacity = ids->capacity ? ids->capacity * 2 : 64;
                ids->items = realloc(ids->items, ids->capacity * sizeof *ids->items);
            }
            ids->items[ids->count++] = text;
        }
    }
    plist_t lists = plist_dict_get_item(node, "iconLists");
    if (lists) collect(lists, ids);
}

int main(int argc, char** argv) {
    idevice_t device = NULL;
    /* Without a UDID, the first phone the daemon lists. */
    const idevice_error_t opened = argc > 1 ? idevice_new_with_options(&device, argv[1], IDEVICE_LOOKUP_USBMUX) : idevice_new(&device, NULL);
    if (opened != IDEVICE_E_SUCCESS) {
        fprintf(stderr, "no phone\n");
        return 1;
    }
    sbservices_client_t service = NULL;
    if (sbservices_client_start_service(device, &service, "bench") != SBSERVICES_E_SUCCESS) {
        fprintf(stderr, "cannot start the home-screen service\n");
        idevice_free(device);
        return 1;
    }
    plist_t state = NULL;
    if (sbservices_get_icon_state(service, &state, "2") != SBSERVICES_E_SUCCESS) {
        fprintf(stderr, "cannot read the layout\n");
        return 1;
    }
    struct Ids ids = {0};
    collect(state, &ids);
    size_t bytes = 0, fetched = 0;
    for (size_t i = 0; i < ids.count; ++i) {
        char* png = NULL;
        uint64_t size = 0;
        if (sbservices_get_icon_pngdata(service, ids.items[i], &png, &size) == SBSERVICES_E_SUCCESS && size > 0) {
            bytes += size;
            ++fetched;
        }
        free(png);
        free(ids.items[i]);
    }
    printf("%zu apps, %zu icons, %zu bytes\n", ids.count, fetched, bytes);
    free(ids.items);
    plist_free(state);
    sbservices_client_free(service);
    idevice_free(device);
    return 0;
}
