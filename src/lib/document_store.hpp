// The embedded documents and the answers the private origin gives from them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vimora {

// One entry of the table that the build tool generates: a key such as "/app.html" and one complete
// Brotli stream. The table is sorted by key.
struct EmbeddedDocument {
    std::string_view key;
    std::span<const std::uint8_t> brotli;
};

struct Header {
    std::string name;
    std::string value;
};

struct Response {
    int status = 0;
    std::vector<Header> headers;
    std::string body;

    // The first header of that name (compared without regard to case), if any.
    [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const;
};

class DocumentStore {
public:
    // `origin` is the private origin, e.g. "vimora://app"; it is stripped from request URLs and
    // named in Access-Control-Allow-Origin.
    DocumentStore(std::span<const EmbeddedDocument> table, std::string_view origin);

    // The decoded document, or nothing when the key is unknown or its data does not decode.
    // Decoded afresh on every call: no decoded copy outlives the request.
    [[nodiscard]] std::optional<std::string> get(std::string_view key) const;

    // Answers a request for a URL of the private origin.
    [[nodiscard]] Response serve(std::string_view url) const;

    [[nodiscard]] std::string_view origin() const { return origin_; }

private:
    std::span<const EmbeddedDocument> table_;
    std::string_view origin_;
};

// The table generated from dist/ at build time.
std::span<const EmbeddedDocument> embedded_documents();

}  // namespace vimora
