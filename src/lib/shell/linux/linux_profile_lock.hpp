// The profile's lock: held by the one process whose engine uses the profile, for the whole life of
// that process, as a browser locks its profile. The kernel lets go of it when the process ends in any
// way, so it can never be left behind.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

namespace vimora::shell {

class ProfileLock {
public:
    // Takes the lock of `folder`, which must exist, waiting at most `patience` for a process that is
    // ending to let go of it. Nothing when another process keeps it. Throws UnusableFolder when the
    // lock file cannot be opened.
    static std::optional<ProfileLock> take(const std::filesystem::path& folder, std::chrono::milliseconds patience);

    ~ProfileLock();
    ProfileLock(ProfileLock&& other) noexcept;
    ProfileLock& operator=(ProfileLock&& other) noexcept;
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    static constexpr const char* file_name = "aroven-vimora.lock";

private:
    explicit ProfileLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace vimora::shell
