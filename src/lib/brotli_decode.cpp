#include "brotli_decode.hpp"

#include <brotli/decode.h>

#include <array>
#include <memory>

namespace vimora {

namespace {
struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
}  // namespace

std::optional<std::string> brotli_decode(std::span<const std::uint8_t> data) {
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder{
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)};
    if (!decoder) return std::nullopt;

    std::string out;
    std::array<std::uint8_t, 16384> chunk{};
    const std::uint8_t* next_in = data.data();
    std::size_t avail_in = data.size();
    for (;;) {
        std::uint8_t* next_out = chunk.data();
        std::size_t avail_out = chunk.size();
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - avail_out);
        switch (result) {
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                continue;
            case BROTLI_DECODER_RESULT_SUCCESS:
                if (avail_in != 0) return std::nullopt;
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // all input used, stream unfinished
            case BROTLI_DECODER_RESULT_ERROR:
                return std::nullopt;
        }
        return std::nullopt;
    }
}

}  // namespace vimora
