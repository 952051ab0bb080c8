#include "AppCatalog/CurlFetcher.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace gridmoor {

namespace {

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlStringDeleter {
    void operator()(char* text) const { curl_free(text); }
};

std::string part(CURLU* url, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK || !text) return {};
    const std::unique_ptr<char, CurlStringDeleter> owned(text);
    return text;
}

// The protocols this address may use: https anywhere, http only to this machine.
std::string allowedProtocols(const std::string& address) {
    const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) {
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
    bool overflowed = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* context) {
    auto& body = *static_cast<Body*>(context);
    const std::size_t n = size * count;
    if (body.bytes.size() + n > body.limit) {
        body.overflowed = true;
        return 0;  // makes curl stop with a write error
    }
    body.bytes.insert(body.bytes.end(), data, data + n);
    return n;
}

}  // namespace

Bytes CurlFetcher::data(const std::string& url) {
    const std::string protocols = allowedProtocols(url);
    initialiseOnce();
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) throw FetchError("could not start a request");

    Body body{{}, limits_.maxBodyBytes};
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols.c_str());
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(limits_.timeout.count()));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // timeouts without signals: safe off the main thread
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Arranzo/0.1");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode result = curl_easy_perform(h);
    if (body.overflowed) {
        throw FetchError("the answer from " + url + " is larger than " + std::to_string(limits_.maxBodyBytes) + " bytes");
    }
    if (result != CURLE_OK) {
        throw FetchError(std::string(errorText[0] ? errorText : curl_easy_strerror(result)) + " (" + url + ")");
    }
    return std::move(body.bytes);
}

}  // namespace gridmoor
