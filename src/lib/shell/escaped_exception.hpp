// For callbacks that C code (GLib, GObject) calls: an exception cannot cross those frames, so one
// that escapes ends the program where it is caught, saying what failed, rather than in
// std::terminate with no word.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace vimora::shell {

// Call from a catch block only.
[[noreturn]] inline void abort_after_escaped_exception(const char* what) noexcept {
    try {
        throw;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "aroven-vimora: %s failed: %s\n", what, error.what());
    } catch (...) {
        std::fprintf(stderr, "aroven-vimora: %s failed\n", what);
    }
    std::abort();
}

}  // namespace vimora::shell
