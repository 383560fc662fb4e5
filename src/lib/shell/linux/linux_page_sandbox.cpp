#include "linux_page_sandbox.hpp"

#include <glib.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <system_error>

namespace vimora::shell {

namespace {

std::string first_line(std::string_view text) {
    const auto end = text.find('\n');
    return std::string{text.substr(0, end)};
}

}  // namespace

std::optional<std::string> why_no_page_sandbox(const char* bubblewrap) {
    // The namespaces the engine asks bubblewrap for when it starts a page process (process ids, host
    // name, inter-process communication, network), around a program that does nothing. The whole
    // file system is bound read-only, so only the namespaces can fail.
    const char* argv[] = {bubblewrap,
                          "--die-with-parent",
                          "--unshare-pid",
                          "--unshare-uts",
                          "--unshare-ipc",
                          "--unshare-net",
                          "--ro-bind",
                          "/",
                          "/",
                          "/bin/true",
                          nullptr};
    gchar* err = nullptr;
    GError* failure = nullptr;
    gint status = 0;
    const gboolean ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                                      static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_CLOEXEC_PIPES),
                                      nullptr, nullptr, nullptr, &err, &status, &failure);
    const std::unique_ptr<gchar, decltype(&g_free)> own_err{err, &g_free};
    const std::unique_ptr<GError, decltype(&g_error_free)> own_failure{failure, &g_error_free};
    if (!ran) return std::string{bubblewrap} + " cannot be run: " + failure->message;
    if (g_spawn_check_wait_status(status, nullptr)) return std::nullopt;
    const std::string said = first_line(err != nullptr ? err : "");
    return said.empty() ? std::string{bubblewrap} + " failed without a word" : said;
}

std::filesystem::path confine_user_cache(std::string_view identifier) {
    // GLib's own rule: XDG_CACHE_HOME when it is set and not empty, else .cache in the home folder.
    const char* set = std::getenv("XDG_CACHE_HOME");
    const std::filesystem::path base = set != nullptr && *set != '\0'
                                           ? std::filesystem::path{set}
                                           : std::filesystem::path{g_get_home_dir()} / ".cache";
    std::filesystem::path own = base / identifier;
    if (setenv("XDG_CACHE_HOME", own.c_str(), 1) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot set XDG_CACHE_HOME");
    return own;
}

}  // namespace vimora::shell
