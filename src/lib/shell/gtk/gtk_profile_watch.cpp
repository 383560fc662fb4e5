#include "gtk_profile_watch.hpp"

#include "shell/escaped_exception.hpp"
#include "shell/linux/linux_profile_space.hpp"

#include <utility>

namespace vimora::shell::gtk {

namespace {

// Soon enough that the person hears of it before saving much more; one statvfs a look, on GLib's
// second-granular timers, which share their wake-ups with other programs'.
constexpr guint look_interval_s = 2;

}  // namespace

ProfileWatch::~ProfileWatch() {
    if (source_ != 0) g_source_remove(source_);
}

void ProfileWatch::start(std::filesystem::path folder, std::function<void(std::string why)> unwritable) {
    if (source_ != 0) return;
    folder_ = std::move(folder);
    unwritable_ = std::move(unwritable);
    source_ = g_timeout_add_seconds(look_interval_s, &ProfileWatch::on_look, this);
}

gboolean ProfileWatch::on_look(gpointer self) {
    auto* watch = static_cast<ProfileWatch*>(self);
    try {
        auto why = why_unwritable(watch->folder_, profile_low_space);
        if (!why) return G_SOURCE_CONTINUE;
        watch->source_ = 0;
        watch->unwritable_(std::move(*why));
    } catch (...) {
        abort_after_escaped_exception("watching the profile's free space");
    }
    return G_SOURCE_REMOVE;
}

}  // namespace vimora::shell::gtk
