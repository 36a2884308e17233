/*
 * Answers WebKit's requests for the app scheme out of the embedded file set. Registration ties the
 * set to the scheme as user data; serve gets it back with each request, checks the origin,
 * resolves the path, unpacks the file and hands the body to respond. Failures go through respond
 * too, so they carry the same policy and caching headers as a page file.
 */
#include "shell/gtk/page_scheme_handler.hpp"

#include <string>

#include "shell/app_origin.hpp"
#include "shell/main_thread.hpp"
#include "shell/page_files.hpp"

namespace quorvane::shell {

namespace {

void respond(WebKitURISchemeRequest* request, unsigned status, const std::string& mime,
             std::string body) {
    // The body moves to the heap because the stream may be read after this function has returned.
    // The GBytes points into the string and deletes it when its last reference goes.
    auto* holder = new std::string(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(
        holder->data(), holder->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
        holder);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy",
                                std::string(content_security_policy()).c_str());
    soup_message_headers_append(headers, "Content-Type", mime.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response);
    // These drop only the local references; the response keeps the stream, and the stream keeps
    // the bytes, for as long as WebKit needs them.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void serve(WebKitURISchemeRequest* request, gpointer user_data) {
    expect_main_thread("page scheme request");
    const auto* files = static_cast<const EmbeddedFileSet*>(user_data);
    if (!is_app_uri(webkit_uri_scheme_request_get_uri(request))) {
        respond(request, 404, "text/plain", "not found");
        return;
    }
    const EmbeddedFile* file =
        resolve_page_file(*files, webkit_uri_scheme_request_get_path(request));
    if (file == nullptr) {
        // Only when the build embedded no front end at all.
        respond(request, 404, "text/plain", "not found");
        return;
    }
    auto body = decompress(*file);
    if (!body) {
        respond(request, 500, "text/plain", "damaged page file");
        return;
    }
    // The type follows the file that was found, not the requested path: a request for "/about"
    // answered by "/about.html" has no extension of its own.
    respond(request, 200, std::string(mime_type_for(file->path)), std::move(*body));
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const EmbeddedFileSet* files) {
    // The cast only satisfies the C signature; serve reads the set as const. There is no destroy
    // callback because the set stays the caller's.
    webkit_web_context_register_uri_scheme(context, page_scheme, serve,
                                           const_cast<EmbeddedFileSet*>(files), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, page_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page_scheme);
}

}  // namespace quorvane::shell
