// Whether the engine's page-process sandbox can start on this machine. The engine builds it with
// bubblewrap, which needs namespaces that some containers, kernels and policies refuse; there the
// engine cannot start a page process at all, so the program asks once, before its first engine.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vimora::shell {

// Where the engine finds bubblewrap (the path it was built with on Debian and its derivatives).
inline constexpr const char* system_bubblewrap = "/usr/bin/bwrap";

// Why `bubblewrap` cannot make the namespaces the page process runs in (its own first line of
// complaint, or why it could not be run), or nothing when it can.
std::optional<std::string> why_no_page_sandbox(const char* bubblewrap = system_bubblewrap);

// Makes this program's own cache folder (`identifier` under the user's cache folder, found as GLib
// finds it) the user's cache folder for this process and every process it starts, and returns it.
// The engine binds the whole user cache folder into the page process's sandbox, writable: confined
// so, the page process sees this program's cache and none of the person's other caches (thumbnails
// of their pictures, other programs' data). Call it before anything asks GLib for the cache folder,
// and while this process runs no other thread that reads the environment.
std::filesystem::path confine_user_cache(std::string_view identifier);

}  // namespace vimora::shell
