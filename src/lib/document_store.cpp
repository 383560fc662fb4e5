/*
 * Turns a request URL into an answer from a sorted table of compressed documents. `serve` reduces
 * the URL to a path, decodes it and forms a key, then tries that key and its fallbacks through
 * `get`, which searches the table and decompresses the match. The first candidate that decodes
 * becomes the body of a 200 answer. The store keeps only views, so the table and the origin text
 * must outlive it.
 */
#include "document_store.hpp"

#include "ascii_case.hpp"
#include "brotli_decode.hpp"
#include "mime_type.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <memory>

namespace vimora {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// GLib's unescaping rejects the whole string at a malformed escape; a request path keeps such a
// "%" as it stands instead, so the decoding is done here.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: "%41" becomes "A" (4 * 16 + 1 = 65), while "%4"
        // and "%zz" pass through unchanged.
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Percent-decoding can produce arbitrary bytes; GLib puts U+FFFD in place of invalid ones.
std::string valid_utf8(const std::string& bytes) {
    std::unique_ptr<gchar, decltype(&g_free)> valid{g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())),
                                                    &g_free};
    return valid ? std::string{valid.get()} : std::string{};
}

// "/" followed by the path, each run of "/" or "\" written as one "/".
std::string document_key(std::string_view path) {
    std::string key = "/";
    for (const char c : path) {
        const bool separator = c == '/' || c == '\\';
        if (separator && key.back() == '/') continue;
        key.push_back(separator ? '/' : c);
    }
    return key;
}

}  // namespace

std::optional<std::string_view> Response::header(std::string_view name) const {
    for (const auto& h : headers)
        if (equals_ignoring_case(h.name, name)) return h.value;
    return std::nullopt;
}

DocumentStore::DocumentStore(std::span<const EmbeddedDocument> table, std::string_view origin)
    : table_(table), origin_(origin) {}

std::optional<std::string> DocumentStore::get(std::string_view key) const {
    // Binary search finds the first key not less than the wanted one, which may be a different
    // key, hence the equality test.
    const auto it = std::lower_bound(table_.begin(), table_.end(), key,
                                     [](const EmbeddedDocument& d, std::string_view k) { return d.key < k; });
    if (it == table_.end() || it->key != key) return std::nullopt;
    return brotli_decode(it->brotli);
}

Response DocumentStore::serve(std::string_view url) const {
    // Cut before decoding, so that an escaped "%3F" remains part of the path instead of starting a
    // query.
    url = url.substr(0, url.find_first_of("?#"));
    if (url.starts_with(origin_)) url.remove_prefix(origin_.size());
    if (url.ends_with('/')) url.remove_suffix(1);

    std::string path = valid_utf8(percent_decode(url));
    if (path.empty())
        path = "index.html";
    else if (path.front() == '/')
        path.erase(0, 1);

    const std::string key = document_key(path);
    // "/docs" is tried as "/docs", "/docs.html", "/docs/index.html" and finally "/index.html". An
    // unknown path therefore gets the start document, and the 500 below is reached only when that
    // does not load either.
    const std::array chain{key, key + ".html", key + "/index.html", std::string{"/index.html"}};
    for (const auto& candidate : chain) {
        if (auto document = get(candidate)) {
            Response response{.status = 200, .headers = {}, .body = std::move(*document)};
            response.headers.push_back({"Content-Type", std::string{mime_type_for(response.body, path)}});
            response.headers.push_back({"Access-Control-Allow-Origin", std::string{origin_}});
            return response;
        }
    }
    return Response{.status = 500, .headers = {{"Content-Type", "text/plain"}}, .body = "asset not found: " + path};
}

}  // namespace vimora
