#include "brotli_decode.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace vimora {

namespace {
struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// Documents compress about 4:1; starting there means one allocation for most of them.
constexpr std::size_t initial_expansion = 4;
constexpr std::size_t minimum_capacity = 256;
}  // namespace

// Decodes straight into the result, growing it when the decoder asks for room: no intermediate
// buffer and no copy, since this runs for every request the page makes.
std::optional<std::string> brotli_decode(std::span<const std::uint8_t> data) {
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder{BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)};
    if (!decoder) return std::nullopt;

    std::string out;
    out.resize(std::max(minimum_capacity, data.size() * initial_expansion));
    std::size_t written = 0;
    const std::uint8_t* next_in = data.data();
    std::size_t avail_in = data.size();
    for (;;) {
        auto* next_out = reinterpret_cast<std::uint8_t*>(out.data()) + written;
        std::size_t avail_out = out.size() - written;
        const BrotliDecoderResult result =
            BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
        written = out.size() - avail_out;
        switch (result) {
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                out.resize(out.size() * 2);
                continue;
            case BROTLI_DECODER_RESULT_SUCCESS:
                // Bytes after a complete stream mean the data is not what the build embedded.
                if (avail_in != 0) return std::nullopt;
                out.resize(written);
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // all input used, stream unfinished
            case BROTLI_DECODER_RESULT_ERROR:
                return std::nullopt;
        }
        return std::nullopt;
    }
}

}  // namespace vimora
