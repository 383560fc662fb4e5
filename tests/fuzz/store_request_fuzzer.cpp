// Request resolution of the private origin: any URL the engine could hand to the scheme handler.
// Whatever the bytes, the store answers 200 with one of its two documents and the fixed headers,
// and the document is the one that the resolution rules (cut, strip, decode, collapse, fallback
// chain) name, worked out here independently. The origin check that guards the handler must only
// pass URLs whose authority really is the private one.
#include "config.hpp"
#include "document_store.hpp"
#include "private_origin.hpp"

#include "fuzz_check.hpp"

#include <glib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using vimora::app_config;

const vimora::DocumentStore& store() {
    static const vimora::DocumentStore instance{vimora::embedded_documents(), app_config.origin.origin};
    return instance;
}

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The key the rules arrive at, or "" when the path holds anything but ASCII (no key does).
std::string resolved_key(std::string_view url) {
    url = url.substr(0, url.find_first_of("?#"));
    if (url.starts_with(app_config.origin.origin)) url.remove_prefix(app_config.origin.origin.size());
    if (url.ends_with('/')) url.remove_suffix(1);
    std::string path;
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size() && hex(url[i + 1]) >= 0 && hex(url[i + 2]) >= 0) {
            path += static_cast<char>(hex(url[i + 1]) * 16 + hex(url[i + 2]));
            i += 2;
        } else {
            path += url[i];
        }
    }
    if (path.empty()) path = "index.html";
    else if (path.front() == '/') path.erase(0, 1);
    std::string key = "/";
    for (const char c : path) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\0') return "";
        if ((c == '/' || c == '\\') && key.back() == '/') continue;
        key += (c == '\\') ? '/' : c;
    }
    return key;
}

std::string_view expected_document(std::string_view url) {
    const std::string key = resolved_key(url);
    if (!key.empty()) {
        for (const auto& candidate : {key, key + ".html", key + "/index.html"}) {
            if (candidate == "/index.html") return "/index.html";
            if (candidate == "/app.html") return "/app.html";
        }
    }
    return "/index.html";
}

// Accepted URLs must parse, for a URI parser of its own, as scheme "vimora", host "app", with
// neither user nor port.
void check_origin_rule(const std::string& url) {
    if (!vimora::is_private_origin_url(url)) return;
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (uri == nullptr) return;  // stricter about the path than the engine; nothing to compare
    FUZZ_CHECK(std::strcmp(g_uri_get_scheme(uri), "vimora") == 0);
    FUZZ_CHECK(g_uri_get_host(uri) != nullptr && std::strcmp(g_uri_get_host(uri), "app") == 0);
    FUZZ_CHECK(g_uri_get_userinfo(uri) == nullptr);
    FUZZ_CHECK(g_uri_get_port(uri) == -1);
    g_uri_unref(uri);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string index = *store().get("/index.html");
    static const std::string app = *store().get("/app.html");

    const std::string url(reinterpret_cast<const char*>(data), size);
    // As sent (seeds carry the origin), and as a path under the origin.
    for (const std::string& request : {url, std::string{app_config.origin.root} + url}) {
        check_origin_rule(request);
        const vimora::Response response = store().serve(request);
        FUZZ_CHECK(response.status == 200);
        FUZZ_CHECK(response.body == (expected_document(request) == "/app.html" ? app : index));
        FUZZ_CHECK(response.headers.size() == 2);
        FUZZ_CHECK(response.header("Content-Type") == "text/html");
        FUZZ_CHECK(response.header("Access-Control-Allow-Origin") == app_config.origin.origin);
    }
    return 0;
}
