// Decoding of the embedded Brotli streams.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vimora {

// The bytes of one complete Brotli stream, or nothing if `data` is not exactly one valid stream
// (corrupt, truncated, or followed by stray bytes).
std::optional<std::string> brotli_decode(std::span<const std::uint8_t> data);

}  // namespace vimora
