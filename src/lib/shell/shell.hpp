// The desktop web-view shell as the host sees it: the operations of its start-up, nothing more.
// No platform type appears here, so a second backend can sit beside the GTK one.
#pragma once

#include "../application_context.hpp"
#include "../error.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace vimora::shell {

// A window of the running application, found by its label.
class Window {
public:
    virtual ~Window() = default;

    [[nodiscard]] virtual std::string_view label() const = 0;
    // Takes effect on the native title bar at once.
    [[nodiscard]] virtual std::optional<Error> set_title(std::string_view title) = 0;
    // Runs `script` as page script in the document the window holds when it arrives. Before the
    // window's first document has arrived it waits for that one: the engine's initial empty
    // document has no address that a relative one could be resolved against.
    [[nodiscard]] virtual std::optional<Error> evaluate_script(std::string_view script) = 0;
    // As if the user had used the window's close control; once the window is closing or gone,
    // nothing more happens.
    virtual void close() = 0;
};

// The running application, as handed to the setup hook and the request handler.
class App {
public:
    virtual ~App() = default;
    // The context the application was started with: what the hook and the handler know of the
    // configuration, the grant included.
    [[nodiscard]] virtual const ApplicationContext& context() const = 0;
    // The window whose one web view bears `label`, or nullptr.
    virtual Window* get_webview_window(std::string_view label) = 0;
};

// A request the page sent through the page bridge, with what the shell knows of its sender.
struct PageRequest {
    std::string_view window_label;  // the window whose web view received it
    std::string_view document_url;  // the address of that web view's document
    // The request itself when it is text; nothing for any other value.
    std::optional<std::string_view> body;
};

// The answer the page's promise settles with: fulfilled, or rejected with the error text.
struct PageAnswer {
    std::optional<std::string> error;
};

// Plain function pointers: neither routine may capture state.
using SetupHook = std::optional<Error> (*)(App&);
using RequestHandler = PageAnswer (*)(App&, const PageRequest&);

class Builder {
public:
    Builder& setup(SetupHook hook) {
        setup_ = hook;
        return *this;
    }
    Builder& on_page_request(RequestHandler handler) {
        on_request_ = handler;
        return *this;
    }
    [[nodiscard]] SetupHook setup_hook() const { return setup_; }
    [[nodiscard]] RequestHandler request_handler() const { return on_request_; }

private:
    [[nodiscard]] static std::optional<Error> no_setup(App&) { return std::nullopt; }
    static PageAnswer refuse(App&, const PageRequest&) { return {.error = "no request handler"}; }

    SetupHook setup_ = &no_setup;
    RequestHandler on_request_ = &refuse;
};

// A builder with the shell's defaults: an empty setup hook and a handler that refuses everything.
inline Builder create_builder() { return Builder{}; }

// Creates the event loop and the configured window, runs the setup hook, serves the documents
// and answers page requests until the window is gone. Returns an error when the application cannot
// be built or started (no display, an unusable profile folder, no window, a setup hook that fails)
// or has to give up while running (load rules that cannot be had, a page process that keeps dying,
// helpers that outlive a relaunch's wait); with a display, a message has told the person first.
[[nodiscard]] std::optional<Error> run(const Builder& builder, ApplicationContext context);

}  // namespace vimora::shell
