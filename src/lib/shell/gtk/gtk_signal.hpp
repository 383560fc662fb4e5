// Signal connections with their C signatures checked when they are compiled, and handler ids kept
// and released with their owner: no callback can outlive the object whose state it uses.
#pragma once

#include "shell/escaped_exception.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace vimora::shell::gtk {

// A signal as its handlers see it: the instance type, what a handler returns and the arguments it
// gets after the instance, as GTK's and WebKit's references give them. Declared once, below.
template <class Instance, class Return, class... Args>
struct Signal {
    const char* name;
};

namespace signals {
inline constexpr Signal<GApplication, void> activate{"activate"};
inline constexpr Signal<GtkWidget, void> destroy{"destroy"};
inline constexpr Signal<GtkWidget, gboolean, GdkEvent*> delete_event{"delete-event"};
inline constexpr Signal<GtkWidget, void, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint>
    drag_data_received{"drag-data-received"};
inline constexpr Signal<GtkDialog, void, gint> response{"response"};
inline constexpr Signal<WebKitWebContext, void, WebKitDownload*> download_started{"download-started"};
inline constexpr Signal<WebKitWebContext, void, WebKitAutomationSession*> automation_started{"automation-started"};
inline constexpr Signal<WebKitAutomationSession, WebKitWebView*> create_web_view{"create-web-view"};
inline constexpr Signal<WebKitUserContentManager, gboolean, JSCValue*, WebKitScriptMessageReply*>
    script_message_with_reply_received{"script-message-with-reply-received"};
inline constexpr Signal<WebKitWebView, gboolean, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*> context_menu{
    "context-menu"};
inline constexpr Signal<WebKitWebView, gboolean, WebKitPolicyDecision*, WebKitPolicyDecisionType> decide_policy{
    "decide-policy"};
inline constexpr Signal<WebKitWebView, gboolean> enter_fullscreen{"enter-fullscreen"};
inline constexpr Signal<WebKitWebView, void, WebKitLoadEvent> load_changed{"load-changed"};
inline constexpr Signal<WebKitWebView, gboolean, WebKitPermissionRequest*> permission_request{"permission-request"};
inline constexpr Signal<WebKitWebView, gboolean, WebKitPrintOperation*> print{"print"};
inline constexpr Signal<WebKitWebView, gboolean, WebKitPermissionStateQuery*> query_permission_state{
    "query-permission-state"};
inline constexpr Signal<WebKitWebView, void, WebKitWebProcessTerminationReason> web_process_terminated{
    "web-process-terminated"};
}  // namespace signals

// One connected handler. Disconnects it when it goes (or is reassigned); an instance that is
// already gone took its handlers with it.
class Connection {
public:
    Connection() = default;
    Connection(gpointer instance, gulong id) : state_(std::make_unique<State>(instance, id)) {}

    void disconnect() { state_.reset(); }

private:
    struct State {
        State(gpointer instance, gulong handler) : id(handler) { g_weak_ref_init(&object, instance); }
        ~State() {
            if (gpointer instance = g_weak_ref_get(&object)) {
                if (g_signal_handler_is_connected(instance, id)) g_signal_handler_disconnect(instance, id);
                g_object_unref(instance);
            }
            g_weak_ref_clear(&object);
        }
        State(const State&) = delete;
        State& operator=(const State&) = delete;

        GWeakRef object{};
        gulong id;
    };
    std::unique_ptr<State> state_;
};

namespace detail {

// What GObject calls: the handler's C signature, with the callback as user data. An exception
// cannot cross GObject's C frames; should one escape a callback, the program ends here, saying why.
template <class Callback, class Instance, class Return, class... Args>
Return invoke(Instance* instance, Args... args, gpointer callback) noexcept {
    try {
        return (*static_cast<Callback*>(callback))(instance, args...);
    } catch (...) {
        abort_after_escaped_exception("an engine event");
    }
}

template <class Callback>
void release(gpointer callback, GClosure*) {
    std::unique_ptr<Callback>{static_cast<Callback*>(callback)};
}

template <class Instance, class Return, class... Args, class Callback>
gulong connect_handler(Instance* instance, const Signal<Instance, Return, Args...>& signal, Callback callback,
                       const char* detail) {
    using Result = std::invoke_result_t<Callback&, Instance*, Args...>;
    static_assert(std::is_void_v<Return> ? std::is_void_v<Result> : std::is_convertible_v<Result, Return>,
                  "the callback's return type does not match the signal");
    // The declared signature must be the signal's own, or the handler would read its arguments wrongly.
    GSignalQuery query{};
    g_signal_query(g_signal_lookup(signal.name, G_OBJECT_TYPE(instance)), &query);
    if (query.signal_id == 0 || query.n_params != sizeof...(Args))
        throw std::logic_error{std::string{"signal \""} + signal.name + "\" is not declared as the object has it"};
    const std::string name = detail == nullptr ? std::string{signal.name} : std::string{signal.name} + "::" + detail;
    return g_signal_connect_data(instance, name.c_str(), G_CALLBACK((&invoke<Callback, Instance, Return, Args...>)),
                                 std::make_unique<Callback>(std::move(callback)).release(), &release<Callback>,
                                 GConnectFlags{});
}

}  // namespace detail

// Connects `callback` (called with the instance and the signal's arguments) to `signal` of
// `instance`, optionally with a detail ("name::detail"). The returned value keeps the handler.
template <class Instance, class Return, class... Args, class Callback>
requires std::is_invocable_v<Callback&, Instance*, Args...>
[[nodiscard]] Connection connect(Instance* instance, const Signal<Instance, Return, Args...>& signal, Callback callback,
                                 const char* detail = nullptr) {
    return Connection{instance, detail::connect_handler(instance, signal, std::move(callback), detail)};
}

// The same for a handler whose state is all its own (a function, a lambda that captures nothing
// or only copies, never a pointer to another object): it stays for as long as the instance lives.
template <class Instance, class Return, class... Args, class Callback>
requires std::is_invocable_v<Callback&, Instance*, Args...> &&
    (!std::is_pointer_v<Callback> || std::is_function_v<std::remove_pointer_t<Callback>>)void attach(
        Instance* instance, const Signal<Instance, Return, Args...>& signal, Callback callback) {
    detail::connect_handler(instance, signal, std::move(callback), nullptr);
}

}  // namespace vimora::shell::gtk
