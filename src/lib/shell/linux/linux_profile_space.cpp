/*
 * Reads the file system's figures first and tries a real write only when space is low, returning
 * the reason for a refusal as text.
 */
#include "linux_profile_space.hpp"

#include "linux_private_folder.hpp"

#include <sys/statvfs.h>

#include <cerrno>
#include <system_error>

namespace vimora::shell {

std::optional<std::string> why_unwritable(const std::filesystem::path& folder, std::uint64_t low_space) {
    struct statvfs figures {};
    if (statvfs(folder.c_str(), &figures) != 0) return std::generic_category().message(errno);
    if ((figures.f_flag & ST_RDONLY) != 0) return std::generic_category().message(EROFS);
    // Counts the blocks open to unprivileged users: 300 of 4096 bytes make 1228800, above a
    // threshold of 1048576, so no write is tried.
    if (static_cast<std::uint64_t>(figures.f_bavail) * figures.f_frsize >= low_space) return std::nullopt;
    try {
        prove_writable(folder);
    } catch (const UnusableFolder& e) {
        // The reason alone: the caller names the folder.
        const std::string what = e.what();
        const std::string prefix = folder.string() + ": ";
        return what.starts_with(prefix) ? what.substr(prefix.size()) : what;
    }
    return std::nullopt;
}

}  // namespace vimora::shell
