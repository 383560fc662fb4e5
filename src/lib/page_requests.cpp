#include "page_requests.hpp"

#include "config.hpp"
#include "private_origin.hpp"

namespace vimora {

bool accepts_close_request(const shell::PageRequest& request) {
    return request.window_label == app_config.grant.window_label &&
           (!app_config.grant.local_content_only || is_private_origin_url(request.document_url)) &&
           request.body == close_request;
}

shell::PageAnswer handle_page_request(shell::App& app, const shell::PageRequest& request) {
    if (!accepts_close_request(request)) return {.error = "request refused"};
    if (shell::Window* window = app.get_webview_window(app_config.window.label)) window->close();
    return {};
}

}  // namespace vimora
