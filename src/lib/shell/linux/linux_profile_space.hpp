// Whether the profile's file system still takes writes: cheap enough to ask every few seconds while
// the program runs, since the engine's helpers write page storage out of the host's sight and report
// no failure to it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vimora::shell {

// Below this much free space a write is tried, not assumed.
inline constexpr std::uint64_t profile_low_space = std::uint64_t{1024} * 1024;

// Why `folder` cannot be written now (read-only, or a trial write refused), or nothing. Only the
// file system's figures are read while it has `low_space` bytes free or more.
std::optional<std::string> why_unwritable(const std::filesystem::path& folder, std::uint64_t low_space);

}  // namespace vimora::shell
