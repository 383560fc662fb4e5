/*
 * Gives the page a frozen host object whose close() posts a text message, and answers every
 * message with what the sink returns. The page's promise resolves to undefined on success and
 * rejects with the error's text otherwise.
 */
#include "gtk_page_bridge.hpp"

#include <exception>
#include <string>

namespace vimora::shell::gtk {

namespace {

// The injected script and the signal's detail spell this name out too; all three must agree or no
// message arrives.
constexpr const char* handler_name = "vimora";

// The handler is looked up once, before the page can touch window.webkit; the page can neither
// replace nor unfreeze vimoraHost.
constexpr const char* bridge_script = R"js((() => {
  const handler = window.webkit.messageHandlers.vimora;
  const post = handler.postMessage.bind(handler);
  Object.defineProperty(window, 'vimoraHost', {
    value: Object.freeze({ close() { return post('close'); } }),
    enumerable: false, configurable: false, writable: false,
  });
})();)js";

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    const auto& sink = *static_cast<const PageMessageSink*>(data);
    PageAnswer answer;
    // An exception must not unwind through the C frames that emit the signal, so it becomes the
    // page's error answer.
    try {
        std::optional<std::string> text;
        // Other values are not converted: a posted 5 reaches the sink as nullopt, not as "5".
        if (jsc_value_is_string(value)) {
            const String chars{jsc_value_to_string(value)};
            text.emplace(chars.get());
        }
        // The view points into the local `text`, so a sink that keeps the request must copy it.
        answer = sink(text ? std::optional<std::string_view>{*text} : std::nullopt);
    } catch (const std::exception& e) {
        answer.error = e.what();
    }
    if (answer.error) {
        webkit_script_message_reply_return_error_message(reply, answer.error->c_str());
    } else {
        auto nothing = adopt(jsc_value_new_undefined(jsc_value_get_context(value)));
        webkit_script_message_reply_return_value(reply, nothing.get());
    }
    return TRUE;
}

}  // namespace

Object<WebKitUserContentManager> create_page_bridge(std::string_view private_root, const PageMessageSink& sink) {
    auto content = adopt(webkit_user_content_manager_new());
    const std::string pattern = std::string{private_root} + "*";
    const char* const allow_list[] = {pattern.c_str(), nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(bridge_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content.get(), script);
    webkit_user_script_unref(script);

    webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), handler_name, nullptr);
    g_signal_connect(content.get(), "script-message-with-reply-received::vimora", G_CALLBACK(&on_message),
                     const_cast<PageMessageSink*>(&sink));
    return content;
}

// Handlers are matched by the sink's address, so this must be the very object given to
// create_page_bridge; an equal copy would disconnect nothing.
void disconnect_page_bridge(WebKitUserContentManager* content, const PageMessageSink& sink) {
    g_signal_handlers_disconnect_by_data(content, const_cast<PageMessageSink*>(&sink));
}

}  // namespace vimora::shell::gtk
