// Request resolution of the private origin: any URL the engine could hand to the scheme handler.
// Whatever the bytes, the store answers 200 with one of its two documents and the fixed headers,
// and the document is the one that the resolution rules (cut, strip, decode, collapse, fallback
// chain) name, worked out a second time here. That second working follows the same rules, so it
// could share a misreading of them with the store: both are first held, once per process, to a
// table of answers written out by hand. The origin check that guards the handler must only pass
// URLs whose authority really is the private one.
#include "config.hpp"
#include "document_store.hpp"
#include "private_origin.hpp"

#include "fuzz_check.hpp"

#include <glib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
    if (path.empty())
        path = "index.html";
    else if (path.front() == '/')
        path.erase(0, 1);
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
    if (!vimora::is_private_origin_url(app_config.origin.origin, url)) return;
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (uri == nullptr) return;  // stricter about the path than the engine; nothing to compare
    FUZZ_CHECK(std::strcmp(g_uri_get_scheme(uri), "vimora") == 0);
    FUZZ_CHECK(g_uri_get_host(uri) != nullptr && std::strcmp(g_uri_get_host(uri), "app") == 0);
    FUZZ_CHECK(g_uri_get_userinfo(uri) == nullptr);
    FUZZ_CHECK(g_uri_get_port(uri) == -1);
    g_uri_unref(uri);
}

// Answers worked out by hand from the rules, not by running either implementation.
struct KnownAnswer {
    std::string_view request;
    std::string_view document;  // "/app.html" or "/index.html"
};

constexpr std::array known_answers{
    KnownAnswer{"", "/index.html"},
    KnownAnswer{"vimora://app", "/index.html"},
    KnownAnswer{"vimora://app//", "/index.html"},  // one slash goes at each end: the key "/"
    KnownAnswer{"app.html", "/app.html"},          // no origin to strip: the path as it stands
    KnownAnswer{"app", "/app.html"},
    KnownAnswer{"vimora://app/app.html?app", "/app.html"},
    KnownAnswer{"vimora://app/app.html#/x", "/app.html"},
    KnownAnswer{"vimora://app/#/app.html", "/index.html"},
    KnownAnswer{"vimora://app/app.html%3Fx", "/index.html"},  // decoded after the cut: part of the key
    KnownAnswer{"vimora://app/app.html%23", "/index.html"},
    KnownAnswer{"vimora://app/%61pp.html", "/app.html"},
    KnownAnswer{"vimora://app/%2fapp.html", "/app.html"},
    KnownAnswer{"vimora://app/%2F%2Fapp.html", "/app.html"},
    KnownAnswer{"vimora://app/\\/\\app.html", "/app.html"},  // a mixed run is one separator
    KnownAnswer{"vimora://app/app%2F", "/index.html"},       // only a trailing slash as written is dropped
    KnownAnswer{"vimora://app/app.html%2F", "/index.html"},
    KnownAnswer{"vimora://app/app.HTML", "/index.html"},
    KnownAnswer{"vimora://app/app.htm", "/index.html"},
    KnownAnswer{"vimora://app/app.html.html", "/index.html"},
    KnownAnswer{"vimora://app/index.html/", "/index.html"},
    KnownAnswer{"vimora://app/app/index.html", "/index.html"},
    KnownAnswer{"vimora://app/./app.html", "/index.html"},  // no dot segments are resolved
    KnownAnswer{"vimora://app/x/../app.html", "/index.html"},
    KnownAnswer{"vimora://app/%", "/index.html"},
    KnownAnswer{"vimora://app/%4", "/index.html"},
    KnownAnswer{"vimora://app/app.htm%6C", "/app.html"},
    KnownAnswer{"vimora://app/app.htm%C3%AC", "/index.html"},
    KnownAnswer{"vimora://app/app.html%C0%AF", "/index.html"},  // an overlong "/" is no slash
    KnownAnswer{"vimora://other/app.html", "/index.html"},
};

// Without a start document the chain ends in the 500 answer, naming the path as decoded with one
// leading slash removed.
struct KnownFailure {
    std::string_view request;
    std::string_view body;
};

constexpr std::array known_failures{
    KnownFailure{"vimora://app/", "asset not found: index.html"},
    KnownFailure{"vimora://app/nothing?x", "asset not found: nothing"},
    KnownFailure{"vimora://app/a%20b/", "asset not found: a b"},
    KnownFailure{"vimora://app//x", "asset not found: /x"},
    KnownFailure{"vimora://app/%FF", "asset not found: \xEF\xBF\xBD"},
};

void check_known_answers() {
    for (const auto& [request, document] : known_answers) {
        if (expected_document(request) != document || store().serve(request).body != *store().get(document)) {
            std::fprintf(stderr, "known answer for \"%.*s\": %.*s\n", static_cast<int>(request.size()), request.data(),
                         static_cast<int>(document.size()), document.data());
            std::abort();
        }
    }
    std::array<vimora::EmbeddedDocument, 1> app_only{};
    for (const auto& entry : vimora::embedded_documents())
        if (entry.key == "/app.html") app_only[0] = entry;
    const vimora::DocumentStore without_start{app_only, app_config.origin.origin};
    FUZZ_CHECK(without_start.serve("vimora://app/app").status == 200);
    for (const auto& [request, body] : known_failures) {
        const vimora::Response response = without_start.serve(request);
        if (response.status != 500 || response.body != body || response.header("Content-Type") != "text/plain") {
            std::fprintf(stderr, "known failure for \"%.*s\": %d %s\n", static_cast<int>(request.size()),
                         request.data(), response.status, response.body.c_str());
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    check_known_answers();
    return 0;
}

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
