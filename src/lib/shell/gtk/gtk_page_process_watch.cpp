/*
 * Turns the engine's termination signal into a plain-worded reason for the caller, for as long as
 * the returned connection is kept.
 */
#include "gtk_page_process_watch.hpp"

#include <utility>

namespace vimora::shell::gtk {

namespace {

// Requested terminations are filtered out before this is called, so the default covers just
// reasons other than those and the two named.
const char* in_words(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "it crashed or was killed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "it exceeded its memory limit";
        default:
            return "it was terminated";
    }
}

}  // namespace

Connection watch_page_process(WebKitWebView* view, std::function<void(std::string reason)> ended) {
    return connect(view, signals::web_process_terminated,
                   [ended = std::move(ended)](WebKitWebView*, WebKitWebProcessTerminationReason reason) {
                       if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) ended(in_words(reason));
                   });
}

}  // namespace vimora::shell::gtk
