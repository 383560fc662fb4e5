// What the document store adds to serving /app.html, over the one unavoidable cost: decoding the
// same Brotli stream with a bare BrotliDecoderDecompress into a buffer of the right size.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <span>

#include "config.hpp"
#include "document_store.hpp"

namespace {

// Returns a view of the entry's bytes, still compressed. A missing entry ends the process with
// status 1, so no benchmark goes on to time an empty input.
std::span<const std::uint8_t> compressed_app_html() {
    for (const auto& entry : vimora::embedded_documents())
        if (entry.key == "/app.html") return entry.brotli;
    std::cerr << "store bench: /app.html is not in the embedded table\n";
    std::exit(1);
}

// Serves the page once through a temporary store and keeps the body's size in a function-local
// static, so later calls cost no decoding.
std::size_t decoded_size() {
    static const std::size_t size = [] {
        const vimora::DocumentStore store{vimora::embedded_documents(), vimora::app_config.origin.origin};
        return store.serve("vimora://app/app.html").body.size();
    }();
    return size;
}

// The store is built before the loop, so its construction is not part of the measured time.
void BM_ServeAppHtml(benchmark::State& state) {
    const vimora::DocumentStore store{vimora::embedded_documents(), vimora::app_config.origin.origin};
    for (auto _ : state) {
        auto response = store.serve("vimora://app/app.html");
        benchmark::DoNotOptimize(response);
        if (response.status != 200 || response.body.size() != decoded_size()) state.SkipWithError("wrong answer");
    }
}

void BM_BareBrotliDecompress(benchmark::State& state) {
    const auto input = compressed_app_html();
    const std::size_t expected = decoded_size();
    for (auto _ : state) {
        // Left uninitialised, so zero-filling is not added to the decoding time; the allocation
        // itself is timed.
        auto out = std::make_unique_for_overwrite<std::uint8_t[]>(expected);
        // Holds the capacity on entry and the decoded length on return, so it is set again for
        // each pass.
        std::size_t size = expected;
        const auto result = BrotliDecoderDecompress(input.size(), input.data(), &size, out.get());
        benchmark::DoNotOptimize(out.get());
        if (result != BROTLI_DECODER_RESULT_SUCCESS || size != expected) state.SkipWithError("decode failed");
    }
}

}  // namespace

BENCHMARK(BM_ServeAppHtml)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBrotliDecompress)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
