// Writes the seed corpora of the fuzz targets:
//   make_fuzz_seeds OUT_DIR SEED_URLS.txt INDEX.html APP.html
// store_request: one file per URL of the list (the store's table-test URLs and a few foreign
// origins). brotli_decode: the documents compressed as the build compresses them, and the
// decoder's table-test streams (empty, long, truncated, trailing byte, noise). corrupted_document:
// edit lists of one and several edits, and none at all.
#include <brotli/encode.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk, so what gets compressed is the exact document.
// An empty file gives an empty string; only a failed open throws.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces an existing file, so a rerun overwrites its seeds. A size of 0 still creates the file,
// which the empty seeds rely on.
void write(const fs::path& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Compresses in one shot into a buffer of the library's worst-case size, plus some slack. `size`
// goes in as the capacity and comes back as the length written.
Bytes brotli(const std::string& text, int quality, int window, BrotliEncoderMode mode) {
    Bytes out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(quality, window, mode, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()),
                               &size, out.data()))
        throw std::runtime_error("Brotli compression failed");
    // Without this cut, the unused zero bytes of the buffer would follow the stream and turn each
    // seed into a trailing-bytes case.
    out.resize(size);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc != 5) throw std::runtime_error("usage: make_fuzz_seeds OUT_DIR SEED_URLS.txt INDEX.html APP.html");
        const fs::path out = argv[1];
        // Must come before any write, because opening an output file does not create its folder.
        // Folders that already exist are accepted.
        for (const char* target : {"store_request", "brotli_decode", "corrupted_document"})
            fs::create_directories(out / target);

        std::ifstream urls(argv[2]);
        std::string line;
        // `n` advances only for lines that are written, so blank lines leave no gap: "a", "", "b"
        // become url-0 and url-1. The newline is not part of the seed.
        for (int n = 0; std::getline(urls, line);)
            if (!line.empty()) write(out / "store_request" / ("url-" + std::to_string(n++)), line.data(), line.size());

        const std::string index = read_text(argv[3]);
        const std::string app = read_text(argv[4]);
        // Kept apart because the truncated and trailing-byte streams are derived from it.
        const Bytes app_best = brotli(app, BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_TEXT);
        std::vector<std::pair<std::string, Bytes>> streams{
            {"index-best", brotli(index, BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_TEXT)},
            {"app-best", app_best},
            {"app-fast", brotli(app, 1, 16, BROTLI_MODE_GENERIC)},
            {"empty-text", brotli("", BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC)},
            {"long-run", brotli(std::string(70000, 'x') + "end", BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW,
                                BROTLI_MODE_GENERIC)},
            {"truncated", Bytes(app_best.begin(), app_best.end() - 1)},
            {"noise", Bytes{0xff, 0xff, 0xff, 0xff}},
            {"garbage", Bytes{0xde, 0xad, 0xbe, 0xef, 0x00, 0x11}},
            {"no-bytes", Bytes{}},
        };
        // A complete stream with one byte too many, the counterpart of "truncated", which lacks
        // its last byte.
        Bytes trailing = app_best;
        trailing.push_back(0);
        streams.emplace_back("trailing-byte", trailing);
        for (const auto& [name, bytes] : streams) write(out / "brotli_decode" / name, bytes.data(), bytes.size());

        // [document << 7 | operation] [offset high] [offset low] [value]; document 0 is app.html.
        const std::vector<std::pair<std::string, Bytes>> edits{
            {"unchanged", {}},
            {"flip-app-early", {0x00, 0x00, 0x10, 0x01}},
            {"flip-app-late", {0x00, 0x27, 0x10, 0x80}},
            {"truncate-app", {0x02, 0x13, 0x88, 0x00}},
            {"insert-app", {0x03, 0x00, 0x40, 0x5a}},
            {"break-both", {0x01, 0x00, 0x00, 0xff, 0x81, 0x00, 0x00, 0xff}},
            {"truncate-index", {0x82, 0x00, 0x20, 0x00}},
        };
        // In "truncate-index", 0x82 selects document 1 and operation 2, and the offset 0x0020 cuts
        // it to 32 bytes if it is longer. "break-both" holds two edits, each overwriting byte 0 of
        // one document with 0xff. "unchanged" becomes an empty file, so no edit is applied.
        for (const auto& [name, bytes] : edits) write(out / "corrupted_document" / name, bytes.data(), bytes.size());
        return 0;
    } catch (const std::exception& e) {
        // Every failure above that throws a standard exception ends here with status 1; seeds
        // already written stay in place.
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", e.what());
        return 1;
    }
}
