/*
 * Opens or creates the lock file, then retries a non-blocking exclusive flock until it is granted,
 * fails for another reason or patience runs out. The lock lives as long as the open descriptor,
 * which the move-only object owns; closing it releases the lock and leaves the file in place.
 */
#include "linux_profile_lock.hpp"

#include "linux_private_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

namespace vimora::shell {

std::optional<ProfileLock> ProfileLock::take(const std::filesystem::path& folder, std::chrono::milliseconds patience) {
    const std::filesystem::path file = folder / file_name;
    // Not inherited by the engine's helpers, and never through a link planted in its place.
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw UnusableFolder(folder, "cannot open its lock file (" + std::generic_category().message(errno) + ")");
    // Owned before the first attempt, so the descriptor is closed on a throw or a timeout as well.
    ProfileLock lock{fd};
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
        if (errno != EWOULDBLOCK && errno != EINTR)
            throw UnusableFolder(folder, "cannot lock it (" + std::generic_category().message(errno) + ")");
        // Checked after an attempt, so even zero patience tries once.
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

ProfileLock::~ProfileLock() {
    if (fd_ >= 0) close(fd_);
}

ProfileLock::ProfileLock(ProfileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ProfileLock& ProfileLock::operator=(ProfileLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

}  // namespace vimora::shell
