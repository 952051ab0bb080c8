/*
 * Fetches an address with libcurl, which is opened at run time and reached through a table of
 * function pointers. A fetch first checks the address against the permitted protocols, then sets
 * up a fresh handle, runs the transfer and returns the collected body. Two callbacks steer the
 * running transfer: one gathers the bytes up to a limit, the other asks whether to give up. The
 * function table is shared by the whole process, while handle, body and error text belong to one
 * call. Failures to load, refused addresses and failed transfers all surface as FetchError.
 */
#include "AppCatalog/CurlFetcher.hpp"

#include <curl/curl.h>
#include <dlfcn.h>

#include <memory>
#include <mutex>

namespace gridmoor {

namespace {

// libcurl is loaded at the first fetch, not when the program starts: linked directly, it and
// the two dozen libraries it pulls in took most of the start-up time of every command,
// including the many that never go online.
struct Curl {
    // decltype takes each signature from curl's header without calling the function, so no
    // link-time reference to libcurl arises.
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_free) free;
    decltype(&curl_url) url;
    decltype(&curl_url_set) url_set;
    decltype(&curl_url_get) url_get;
    decltype(&curl_url_cleanup) url_cleanup;
};

#ifdef __APPLE__
constexpr const char* curlLibrary = "libcurl.4.dylib";
#else
constexpr const char* curlLibrary = "libcurl.so.4";
#endif

// Function is deduced from the table's field, so the cast always matches the field's type; the
// name passed must be that same function's, which nothing checks.
template <typename Function>
void bind(void* library, Function& function, const char* name) {
    void* address = ::dlsym(library, name);
    if (!address) throw FetchError(std::string("the HTTP library ") + curlLibrary + " has no " + name);
    function = reinterpret_cast<Function>(address);
}

Curl loadCurl() {
    // RTLD_NOW resolves the library's own symbols here, so an incomplete installation fails at
    // this point and not in the middle of a transfer.
    void* library = ::dlopen(curlLibrary, RTLD_NOW | RTLD_LOCAL);  // kept for the rest of the process
    if (!library) {
        const char* why = ::dlerror();
        throw FetchError(std::string("cannot load the HTTP library ") + curlLibrary + (why ? std::string(": ") + why : ""));
    }
    Curl api{};
    bind(library, api.global_init, "curl_global_init");
    bind(library, api.easy_init, "curl_easy_init");
    bind(library, api.easy_setopt, "curl_easy_setopt");
    bind(library, api.easy_perform, "curl_easy_perform");
    bind(library, api.easy_cleanup, "curl_easy_cleanup");
    bind(library, api.easy_strerror, "curl_easy_strerror");
    bind(library, api.free, "curl_free");
    bind(library, api.url, "curl_url");
    bind(library, api.url_set, "curl_url_set");
    bind(library, api.url_get, "curl_url_get");
    bind(library, api.url_cleanup, "curl_url_cleanup");
    // Must run before any easy handle is made, and runs once because loadCurl is called only to
    // initialise the static in curl().
    api.global_init(CURL_GLOBAL_DEFAULT);
    return api;
}

// Loaded and initialised once; a failure to load raises FetchError, and the next fetch tries again.
const Curl& curl() {
    // Initialisation of a local static is thread-safe: when first fetches run at once, one thread
    // loads and the others wait. If loadCurl throws, the static stays uninitialised.
    static const Curl api = loadCurl();
    return api;
}

void initialiseOnce() { curl(); }

struct UrlDeleter {
    void operator()(CURLU* url) const { curl().url_cleanup(url); }
};
struct EasyDeleter {
    void operator()(CURL* easy) const { curl().easy_cleanup(easy); }
};
struct CurlStringDeleter {
    void operator()(char* text) const { curl().free(text); }
};

// Gives one piece of a parsed address, or an empty string when it is absent or cannot be read; the
// caller then finds no match and refuses the address.
std::string part(CURLU* url, CURLUPart which) {
    char* text = nullptr;
    if (curl().url_get(url, which, &text, 0) != CURLUE_OK || !text) return {};
    // The text was allocated by curl and must go back through curl_free. The returned string is
    // copied from it before the owner releases it.
    const std::unique_ptr<char, CurlStringDeleter> owned(text);
    return text;
}

// The protocols this address may use: https anywhere, http only to this machine.
std::string allowedProtocols(const std::string& address) {
    const std::unique_ptr<CURLU, UrlDeleter> url(curl().url());
    // With no flags, curl does not guess a scheme, so "example.org/x" fails here.
    if (!url || curl().url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) {
        throw FetchError("not a valid address: " + address);
    }
    const std::string scheme = part(url.get(), CURLUPART_SCHEME);
    if (scheme == "https") return "https";
    const std::string host = part(url.get(), CURLUPART_HOST);
    if (scheme == "http" && (host == "127.0.0.1" || host == "localhost" || host == "[::1]")) return "http";
    throw FetchError("refused to fetch " + address + ": only https addresses are allowed");
}

struct Body {
    Bytes bytes;
    std::size_t limit;
    // Tells a body that grew too large from other write errors, which curl reports with the same
    // code.
    bool overflowed = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* context) {
    auto& body = *static_cast<Body*>(context);
    const std::size_t n = size * count;
    // Checked before appending, so the buffer never exceeds the limit. With a limit of 10 and 8
    // bytes held, a piece of 2 is taken and a piece of 3 stops the transfer.
    if (body.bytes.size() + n > body.limit) {
        body.overflowed = true;
        return 0;  // makes curl stop with a write error
    }
    body.bytes.insert(body.bytes.end(), data, data + n);
    return n;
}

int progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& abandon = *static_cast<const std::function<bool()>*>(context);
    return abandon() ? 1 : 0;  // non-zero makes curl stop with CURLE_ABORTED_BY_CALLBACK
}

}  // namespace

Bytes CurlFetcher::data(const std::string& url) {
    const std::string protocols = allowedProtocols(url);
    // Asked before the handle is made, so a lookup already given up sends no request.
    if (limits_.abandon && limits_.abandon()) throw FetchError("the lookup was given up before " + url);
    initialiseOnce();
    const std::unique_ptr<CURL, EasyDeleter> easy(curl().easy_init());
    if (!easy) throw FetchError("could not start a request");

    Body body{{}, limits_.maxBodyBytes};
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* h = easy.get();
    curl().easy_setopt(h, CURLOPT_URL, url.c_str());
    curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols.c_str());
    // Set apart from the first protocol, so even a fetch that starts with http on this machine can
    // only be redirected to https.
    curl().easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl().easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl().easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    // curl_easy_setopt is variadic and reads a long here, hence the cast. The time covers the
    // whole transfer, and curl takes 0 as no limit.
    curl().easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(limits_.timeout.count()));
    curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // timeouts without signals: safe off the main thread
    curl().easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl().easy_setopt(h, CURLOPT_USERAGENT, "Arranzo/0.1");
    curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl().easy_setopt(h, CURLOPT_WRITEDATA, &body);
    curl().easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    // Calling an empty std::function would throw, so the callback is installed only when there is
    // one. curl calls it only while NOPROGRESS is 0.
    if (limits_.abandon) {
        curl().easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progress);
        curl().easy_setopt(h, CURLOPT_XFERINFODATA, &limits_.abandon);
        curl().easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }

    const CURLcode result = curl().easy_perform(h);
    // Tested before the result, which would otherwise give only curl's general write error.
    if (body.overflowed) {
        throw FetchError("the answer from " + url + " is larger than " + std::to_string(limits_.maxBodyBytes) + " bytes");
    }
    // An HTTP error status is not a failure here: the body of a 404 answer is returned like any
    // other.
    if (result != CURLE_OK) {
        throw FetchError(std::string(errorText[0] ? errorText : curl().easy_strerror(result)) + " (" + url + ")");
    }
    // The bytes are a member of a local, which return would copy without the move.
    return std::move(body.bytes);
}

}  // namespace gridmoor
