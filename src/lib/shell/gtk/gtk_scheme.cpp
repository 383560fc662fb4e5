/*
 * Serves the private origin's scheme to the engine out of a DocumentStore. Registration hands the
 * store to the engine as plain user data, and on_request gets it back with each request. A URL
 * outside the origin is failed before the store is asked; otherwise the store's response goes back
 * whole, with status and headers.
 */
#include "gtk_scheme.hpp"

#include "gtk_handles.hpp"
#include "private_origin.hpp"

#include <exception>
#include <string>

namespace vimora::shell::gtk {

namespace {

void fail_request(WebKitURISchemeRequest* request, const char* why) {
    const OwnedError error{g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why)};
    webkit_uri_scheme_request_finish_error(request, error.get());
}

void answer(WebKitURISchemeRequest* request, const Response& response) {
    // g_bytes_new copies the body: the engine may still read the stream after this returns, when
    // the response, a temporary in on_request, is gone.
    const Bytes body{g_bytes_new(response.body.data(), response.body.size())};
    auto stream = adopt(g_memory_input_stream_new_from_bytes(body.get()));
    auto reply = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(response.body.size())));
    webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status), nullptr);
    if (const auto type = response.header("Content-Type"))
        webkit_uri_scheme_response_set_content_type(reply.get(), std::string{*type}.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Appending, unlike replacing, keeps a name that occurs twice as two headers.
    for (const auto& header : response.headers)
        soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
    webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer store) {
    const auto& documents = *static_cast<const DocumentStore*>(store);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (uri == nullptr || !is_private_origin_url(documents.origin(), uri)) {
        fail_request(request, "not a document of this application");
        return;
    }
    // The caller is C code, which no exception may cross. Finishing the request is the last step
    // of answer, so a throw before it leaves the request still open to be failed here.
    try {
        answer(request, documents.serve(uri));
    } catch (const std::exception& e) {
        fail_request(request, e.what());
    }
}

}  // namespace

void serve_private_origin(WebKitWebContext* engine, std::string_view scheme, const DocumentStore& documents) {
    // The cast only fits the C signature: on_request reads the store as const again. With no
    // destroy function given, the store stays its owner's to free.
    webkit_web_context_register_uri_scheme(engine, std::string{scheme}.c_str(), &on_request,
                                           const_cast<DocumentStore*>(&documents), nullptr);
}

}  // namespace vimora::shell::gtk
