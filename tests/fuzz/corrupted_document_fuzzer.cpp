// The store with damaged documents: the fuzzer's bytes are a list of edits (flip, overwrite,
// truncate, insert) applied to the real compressed app.html and index.html. A damaged stream
// either decodes to some text or counts as missing, and the request for app.html then falls back
// to the start document, or, with both broken, gets the 500 answer. Nothing may crash or hang.
//
// One edit is four bytes: [document << 7 | operation] [offset high] [offset low] [value].
#include "brotli_decode.hpp"
#include "config.hpp"
#include "document_store.hpp"

#include "fuzz_check.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes embedded(std::string_view key) {
    for (const auto& document : vimora::embedded_documents())
        if (document.key == key) return {document.brotli.begin(), document.brotli.end()};
    std::abort();
}

void apply(Bytes& stream, unsigned operation, std::size_t offset, std::uint8_t value) {
    if (stream.empty() && operation != 3) return;
    switch (operation) {
        case 0:
            stream[offset % stream.size()] ^= value;
            break;
        case 1:
            stream[offset % stream.size()] = value;
            break;
        case 2:
            stream.resize(offset % stream.size());
            break;
        default:
            stream.insert(stream.begin() + static_cast<std::ptrdiff_t>(offset % (stream.size() + 1)), value);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Bytes app_original = embedded("/app.html");
    static const Bytes index_original = embedded("/index.html");

    std::array<Bytes, 2> streams{app_original, index_original};
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        const unsigned operation = data[i] & 0x3;
        const std::size_t offset = static_cast<std::size_t>(data[i + 1]) << 8 | data[i + 2];
        apply(streams[data[i] >> 7], operation, offset, data[i + 3]);
    }

    const std::array table{vimora::EmbeddedDocument{"/app.html", streams[0]},
                           vimora::EmbeddedDocument{"/index.html", streams[1]}};
    const vimora::DocumentStore store{table, vimora::app_config.origin.origin};
    const std::optional<std::string> app = vimora::brotli_decode(streams[0]);
    const std::optional<std::string> index = vimora::brotli_decode(streams[1]);
    FUZZ_CHECK(store.get("/app.html") == app);

    const vimora::Response response = store.serve("vimora://app/app.html");
    if (app || index) {
        FUZZ_CHECK(response.status == 200);
        FUZZ_CHECK(response.body == (app ? *app : *index));
        FUZZ_CHECK(response.header("Access-Control-Allow-Origin") == vimora::app_config.origin.origin);
        FUZZ_CHECK(response.header("Content-Type").has_value());
    } else {
        FUZZ_CHECK(response.status == 500);
        FUZZ_CHECK(response.body == "asset not found: app.html");
    }
    return 0;
}
