/*
 * Lets the page close the main window: a request is checked against the grant in the application
 * context before the window is looked up.
 */
#include "page_requests.hpp"

#include "application_context.hpp"
#include "private_origin.hpp"

namespace vimora {

bool accepts_close_request(const ApplicationContext& context, const shell::PageRequest& request) {
    const PermissionGrant& grant = context.grant;
    return request.window_label == grant.window_label &&
           (!grant.local_content_only || is_private_origin_url(context.config.origin.origin, request.document_url)) &&
           request.body == close_request;
}

shell::PageAnswer handle_page_request(shell::App& app, const shell::PageRequest& request) {
    const ApplicationContext& context = app.context();
    if (!accepts_close_request(context, request)) return {.error = "request refused"};
    // A window that is already gone is no error; the accepted request still gets an empty answer.
    if (shell::Window* window = app.get_webview_window(context.config.window.label)) window->close();
    return {};
}

}  // namespace vimora
