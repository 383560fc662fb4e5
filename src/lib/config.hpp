// The application's whole configuration, compiled in. The host reads no file, variable or argument
// of its own, so everything the shell needs to build the window comes from here.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vimora {

struct Identity {
    std::string_view product_name;
    std::string_view version;
    // Names the browser profile folder: changing it strands every saved setting.
    std::string_view identifier;
    std::string_view package_name;
    std::string_view description;
    std::string_view authors;
};

// A colour, eight bits a channel.
struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;

    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

struct WindowConfig {
    std::string_view label;
    std::string_view title;
    int width;
    int height;
    int min_width;
    int min_height;
    bool centered;
    bool resizable;
    bool decorated;
    // What the window shows wherever the page has not painted yet, above all before its first
    // frame: the page's own background (the style sheet's --bg), so that a start does not flash
    // the toolkit's light window colour and the engine's white before the dark page.
    Rgb background;
};

// The private origin belongs to page storage: scheme and host are fixed for good.
struct PrivateOrigin {
    std::string_view scheme;
    std::string_view host;
    std::string_view origin;  // scheme "://" host, what the page sees as location.origin
    // origin "/", where the window opens: the store answers it with its start document.
    std::string_view root;
};

// What the page may ask of the host: the close request, from the named window's document on the
// private origin only.
struct PermissionGrant {
    std::string_view window_label;
    bool local_content_only;
};

// No content security policy is configured, so the documents go out without one: their inline
// script and event attributes run as written, and the engine's load rules, not a policy, keep
// every load on the private origin.
struct AppConfig {
    Identity identity;
    WindowConfig window;
    PrivateOrigin origin;
};

inline constexpr AppConfig app_config{
    .identity =
        {
            .product_name = "Aroven Vimora",
            .version = "1.0.0",
            .identifier = "com.corvane.vimora",
            .package_name = "cor-vane",
            .description = "Aroven Vimora — 年轻人猝死预防助手",
            .authors = "",
        },
    .window =
        {
            .label = "main",
            .title = "Aroven · Vimora — 年轻人猝死预防助手",
            .width = 1100,
            .height = 720,
            .min_width = 800,
            .min_height = 550,
            .centered = true,
            .resizable = true,
            .decorated = true,
            .background = {.red = 0x0B, .green = 0x11, .blue = 0x21},
        },
    .origin =
        {
            .scheme = "vimora",
            .host = "app",
            .origin = "vimora://app",
            .root = "vimora://app/",
        },
};

// Goes into the application context beside the record; the request handler reads it there.
inline constexpr PermissionGrant main_window_grant{.window_label = "main", .local_content_only = true};

// Makes sure the record cannot drift from itself: the origin is spelled three ways above.
constexpr bool spells_origin(const PrivateOrigin& o) {
    const std::string_view separator = "://";
    return o.origin.size() == o.scheme.size() + separator.size() + o.host.size() && o.origin.starts_with(o.scheme) &&
           o.origin.substr(o.scheme.size()).starts_with(separator) && o.origin.ends_with(o.host) &&
           o.root.size() == o.origin.size() + 1 && o.root.starts_with(o.origin) && o.root.ends_with('/');
}
static_assert(spells_origin(app_config.origin));
static_assert(main_window_grant.window_label == app_config.window.label);

// GApplication's rules for an application id: at most 255 characters, two or more elements
// separated by dots, each non-empty, of letters, digits, "_" and "-", and not starting with a
// digit. The identifier also names the profile and cache folders and WM_CLASS: one that broke a
// rule would keep the host from starting.
constexpr bool is_application_id(std::string_view id) {
    if (id.empty() || id.size() > 255) return false;
    int elements = 0;
    for (std::size_t start = 0; start <= id.size(); ++elements) {
        const std::size_t end = id.find('.', start) == std::string_view::npos ? id.size() : id.find('.', start);
        const std::string_view element = id.substr(start, end - start);
        if (element.empty() || (element.front() >= '0' && element.front() <= '9')) return false;
        for (const char c : element)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
                return false;
        start = end + 1;
    }
    return elements >= 2;
}
static_assert(is_application_id(app_config.identity.identifier));

// The engine writes a URL's scheme in lower case: a scheme written otherwise here would make every
// document of the window look foreign to the checks that compare against it. A host with one of
// ":/?#@[]\\ " would end or split the authority that they compare.
constexpr bool is_engine_spelled(const PrivateOrigin& o) {
    if (o.scheme.empty() || o.scheme.front() < 'a' || o.scheme.front() > 'z') return false;
    for (const char c : o.scheme)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return false;
    return !o.host.empty() && o.host.find_first_of(":/?#@[]\\ ") == std::string_view::npos;
}
static_assert(is_engine_spelled(app_config.origin));

static_assert(app_config.window.min_width > 0 && app_config.window.min_height > 0);
static_assert(app_config.window.min_width <= app_config.window.width &&
                  app_config.window.min_height <= app_config.window.height,
              "the window would open smaller than it may be");
static_assert(!app_config.window.title.empty());

inline constexpr std::size_t window_icon_side = 16;
inline constexpr std::size_t window_icon_bytes = window_icon_side * window_icon_side * 4;

// The default window icon, 16 × 16 RGBA, embedded at build time.
std::span<const std::uint8_t, window_icon_bytes> window_icon();

}  // namespace vimora

namespace vimora {

// The application context is built on a thread of its own with this much stack.
inline constexpr std::size_t context_thread_stack_bytes = std::size_t{8} * 1024 * 1024;

}  // namespace vimora
