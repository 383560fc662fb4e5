// The decoder of the embedded documents on arbitrary bytes: no crash, no read outside the input,
// and whenever it accepts a stream, the library's one-shot decoder agrees on every byte.
#include "brotli_decode.hpp"

#include "fuzz_check.hpp"

#include <brotli/decode.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto decoded = vimora::brotli_decode(std::span<const std::uint8_t>{data, size});
    if (!decoded) return 0;

    constexpr std::size_t reference_limit = 4 << 20;
    if (decoded->size() > reference_limit) return 0;
    std::vector<std::uint8_t> reference(decoded->size() + 1);
    std::size_t reference_size = reference.size();
    FUZZ_CHECK(BrotliDecoderDecompress(size, data, &reference_size, reference.data()) == BROTLI_DECODER_RESULT_SUCCESS);
    FUZZ_CHECK(reference_size == decoded->size());
    FUZZ_CHECK(std::memcmp(reference.data(), decoded->data(), reference_size) == 0);
    return 0;
}
