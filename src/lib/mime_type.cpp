/*
 * Settles a content type by the strongest evidence first: HTML markup at the start of the body,
 * then a binary signature, then the extension of the path, with text/html when none of them fits.
 * The returned views refer to string literals, so they stay valid after the body and path are
 * gone.
 */
#include "mime_type.hpp"

#include "ascii_case.hpp"

#include <array>
#include <utility>

namespace vimora {

namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// The wasm entry gives its length because its first byte is NUL: measured as a C string it would
// be empty, and every body starts with an empty prefix.
constexpr std::array signatures{
    Pair{"\x89PNG\r\n\x1a\n", "image/png"},
    Pair{"GIF87a", "image/gif"},
    Pair{"GIF89a", "image/gif"},
    Pair{"\xff\xd8\xff", "image/jpeg"},
    Pair{"wOFF", "font/woff"},
    Pair{"wOF2", "font/woff2"},
    Pair{"%PDF-", "application/pdf"},
    Pair{std::string_view{"\0asm", 4}, "application/wasm"},
};

constexpr std::array extensions{
    Pair{"html", "text/html"},      Pair{"htm", "text/html"},         Pair{"css", "text/css"},
    Pair{"js", "text/javascript"},  Pair{"mjs", "text/javascript"},   Pair{"json", "application/json"},
    Pair{"svg", "image/svg+xml"},   Pair{"txt", "text/plain"},        Pair{"csv", "text/csv"},
    Pair{"xml", "application/xml"}, Pair{"png", "image/png"},         Pair{"ico", "image/vnd.microsoft.icon"},
    Pair{"woff2", "font/woff2"},    Pair{"wasm", "application/wasm"},
};

bool looks_like_html(std::string_view body) {
    if (body.starts_with("\xef\xbb\xbf")) body.remove_prefix(3);
    const auto first = body.find_first_not_of(" \t\r\n\f");
    // An empty or blank body shows nothing, so the later steps decide.
    if (first == std::string_view::npos) return false;
    body.remove_prefix(first);
    return starts_with_ignoring_case(body, "<!doctype html") || starts_with_ignoring_case(body, "<html");
}

}  // namespace

std::string_view mime_type_for(std::string_view body, std::string_view path) {
    if (looks_like_html(body)) return "text/html";
    for (const auto& [magic, type] : signatures)
        if (body.starts_with(magic)) return type;

    // Without a "/" the search gives npos, and npos + 1 wraps to 0, keeping the whole path. In
    // "a.b/c" the name is "c", so the folder's dot is not taken for an extension.
    const auto name = path.substr(path.find_last_of('/') + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string_view::npos) {
        const auto ext = name.substr(dot + 1);
        for (const auto& [known, type] : extensions)
            if (equals_ignoring_case(ext, known)) return type;
    }
    return "text/html";
}

}  // namespace vimora
