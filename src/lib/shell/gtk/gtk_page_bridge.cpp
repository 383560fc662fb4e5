#include "gtk_page_bridge.hpp"

#include <exception>
#include <memory>
#include <string>

namespace vimora::shell::gtk {

namespace {

constexpr const char* handler_name = "vimora";
// The host's message handler exists only in this script world, where nothing but the bridge runs:
// no frame, no other document and none of the page's own script can post to the host directly.
constexpr const char* bridge_world = "vimora-bridge";

// In the page's world: `vimoraHost`, which the page can neither replace nor unfreeze. Each request
// travels to the bridge's world as a DOM event on the document and its answer comes back the same
// way, as JSON text (strings are the values both worlds can read). What the page needs is looked
// up once, before the page's own script runs.
constexpr const char* page_side_script = R"js((() => {
  const doc = document;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const Request = CustomEvent;
  const encode = JSON.stringify;
  const decode = JSON.parse;
  const waiting = new Map();
  const take = Map.prototype.get, drop = Map.prototype.delete, keep = Map.prototype.set;
  let last = 0;
  EventTarget.prototype.addEventListener.call(doc, 'vimora-host-answer', (event) => {
    let answer;
    try { answer = decode(event.detail); } catch { return; }
    const settle = answer && take.call(waiting, answer.id);
    if (!settle) return;
    drop.call(waiting, answer.id);
    if (answer.error === null) settle.resolve(); else settle.reject(new Error(answer.error));
  });
  const send = (body) => new Promise((resolve, reject) => {
    const id = ++last;
    keep.call(waiting, id, { resolve, reject });
    dispatch.call(doc, new Request('vimora-host-request', { detail: encode({ id, body }) }));
  });
  Object.defineProperty(window, 'vimoraHost', {
    value: Object.freeze({ close() { return send('close'); } }),
    enumerable: false, configurable: false, writable: false,
  });
})();)js";

// In the bridge's world: hands each request to the host and reports the answer.
constexpr const char* bridge_side_script = R"js((() => {
  const handler = window.webkit.messageHandlers.vimora;
  const post = handler.postMessage.bind(handler);
  const answer = (id, error) =>
    document.dispatchEvent(new CustomEvent('vimora-host-answer', { detail: JSON.stringify({ id, error }) }));
  document.addEventListener('vimora-host-request', (event) => {
    let request;
    try { request = JSON.parse(event.detail); } catch { return; }
    if (request === null || typeof request !== 'object') return;
    post(request.body).then(() => answer(request.id, null),
                            (e) => answer(request.id, String((e && e.message) || e)));
  });
})();)js";

using UserScript = std::unique_ptr<WebKitUserScript, ReleaseWith<&webkit_user_script_unref>>;

void add_top_document_script(WebKitUserContentManager* content, const char* source, const char* world,
                             const char* const* allow_list) {
    constexpr auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
    constexpr auto time = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
    const UserScript script{world == nullptr
                                ? webkit_user_script_new(source, frames, time, allow_list, nullptr)
                                : webkit_user_script_new_for_world(source, frames, time, world, allow_list, nullptr)};
    webkit_user_content_manager_add_script(content, script.get());
}

gboolean on_message(const PageMessageSink& sink, JSCValue* value, WebKitScriptMessageReply* reply) {
    PageAnswer answer;
    try {
        std::optional<std::string> text;
        if (jsc_value_is_string(value)) {
            const String chars{jsc_value_to_string(value)};
            text.emplace(chars.get());
        }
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

PageBridge create_page_bridge(std::string_view private_root, PageMessageSink sink) {
    auto content = adopt(webkit_user_content_manager_new());
    const std::string pattern = std::string{private_root} + "*";
    const char* const allow_list[] = {pattern.c_str(), nullptr};
    add_top_document_script(content.get(), page_side_script, nullptr, allow_list);
    add_top_document_script(content.get(), bridge_side_script, bridge_world, allow_list);
    webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), handler_name, bridge_world);
    auto messages = connect(
        content.get(), signals::script_message_with_reply_received,
        [sink = std::move(sink)](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply) {
            return on_message(sink, value, reply);
        },
        handler_name);
    return PageBridge{.content = std::move(content), .messages = std::move(messages)};
}

}  // namespace vimora::shell::gtk
