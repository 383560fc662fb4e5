// Watches, from the main loop, whether the profile's file system still takes writes while the
// program runs: the engine's helpers write page storage out of the host's sight, and a write they
// cannot make reaches no one.
#pragma once

#include <glib.h>

#include <filesystem>
#include <functional>
#include <string>

namespace vimora::shell::gtk {

class ProfileWatch {
public:
    ProfileWatch() = default;
    ~ProfileWatch();
    ProfileWatch(const ProfileWatch&) = delete;
    ProfileWatch& operator=(const ProfileWatch&) = delete;

    // Looks every few seconds; calls `unwritable` with the reason the first time `folder` cannot be
    // written, and then stops looking.
    void start(std::filesystem::path folder, std::function<void(std::string why)> unwritable);

private:
    static gboolean on_look(gpointer self);

    std::filesystem::path folder_;
    std::function<void(std::string)> unwritable_;
    guint source_ = 0;
};

}  // namespace vimora::shell::gtk
