// Linked into the release executable only: the automation build, which WebKitWebDriver reaches
// through the inspector's server, keeps these variables.
//
// WebKit opens any view to remote developer tools over TCP when these are set, whatever the view's
// settings say. Changing the environment is safe only while no other thread can read it, and
// WebKit's allocator starts a thread of its own as the library loads, before main; so this runs
// from the executable's pre-initialisation, ahead of every library's constructor. The C library's
// `environ` is not set yet at that point: the entries are removed from the process's own array, in
// place, which is where it will point.
#include <algorithm>
#include <string_view>

namespace vimora::shell::gtk {

namespace {

constexpr std::string_view inspector_servers[] = {"WEBKIT_INSPECTOR_SERVER=", "WEBKIT_INSPECTOR_HTTP_SERVER="};

void forget_inspector_servers(int, char**, char** environment) {
    if (environment == nullptr) return;
    char** kept = environment;
    for (char** entry = environment; *entry != nullptr; ++entry) {
        const std::string_view text{*entry};
        if (std::ranges::none_of(inspector_servers, [text](std::string_view name) { return text.starts_with(name); }))
            *kept++ = *entry;
    }
    *kept = nullptr;
}

[[gnu::used,
  gnu::section(".preinit_array")]] void (*const forget_inspector_servers_first)(int, char**,
                                                                                char**) = &forget_inspector_servers;

}  // namespace

}  // namespace vimora::shell::gtk
