/*
 * Registers a URI scheme and passes each of its requests, as path and Range header, to a
 * SchemeHandler. The handler's SchemeResponse becomes a WebKit response: a named file is streamed
 * whole or, with a file_length, through TessaryFileRangeStream from file_offset on; otherwise the
 * in-memory body is sent. A file that cannot be opened, sized or sought is answered with a plain
 * 404. Each response carries its content type, an Access-Control-Allow-Origin for kPageOrigin and
 * the handler's own headers.
 */
#include "platform/linux/scheme_server.h"

#include <algorithm>
#include <cstdint>

namespace tessary::platform {
namespace {

// A file stream that ends after a given number of bytes: the answer to a byte range.
struct TessaryFileRangeStream {
  // Must stay first so the object can be cast to its GObject parent types.
  GFilterInputStream parent;
  // Bytes the range may still give; read and skip report the end once it is zero.
  guint64 left;
};
struct TessaryFileRangeStreamClass {
  GFilterInputStreamClass parent_class;
};
G_DEFINE_TYPE(TessaryFileRangeStream, tessary_file_range_stream, G_TYPE_FILTER_INPUT_STREAM)

gssize file_range_stream_read(GInputStream* stream, void* buffer, gsize count,
                              GCancellable* cancellable, GError** error) {
  auto* self = reinterpret_cast<TessaryFileRangeStream*>(stream);
  if (self->left == 0) return 0;
  GInputStream* base = g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(stream));
  const gssize n =
      g_input_stream_read(base, buffer, std::min<guint64>(count, self->left), cancellable, error);
  // An error (-1) leaves left as it was.
  if (n > 0) self->left -= static_cast<guint64>(n);
  return n;
}

gssize file_range_stream_skip(GInputStream* stream, gsize count, GCancellable* cancellable,
                              GError** error) {
  auto* self = reinterpret_cast<TessaryFileRangeStream*>(stream);
  if (self->left == 0) return 0;
  GInputStream* base = g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(stream));
  const gssize n =
      g_input_stream_skip(base, std::min<guint64>(count, self->left), cancellable, error);
  if (n > 0) self->left -= static_cast<guint64>(n);
  return n;
}

void tessary_file_range_stream_init(TessaryFileRangeStream* self) {
  self->left = 0;
}

void tessary_file_range_stream_class_init(TessaryFileRangeStreamClass* klass) {
  GInputStreamClass* stream_class = G_INPUT_STREAM_CLASS(klass);
  // Close is inherited; with close-base-stream set it closes the file stream too.
  stream_class->read_fn = file_range_stream_read;
  stream_class->skip = file_range_stream_skip;
}

// `length` bytes of `in` from `offset` on (fewer when the file ends first); takes `in`. Null when
// the file cannot seek there.
GInputStream* file_range_stream(GFileInputStream* in, guint64 offset, guint64 length) {
  // Offset 0 needs no seek; on a failed seek `in` is released, as the function owns it.
  if (offset > 0 && !g_seekable_seek(G_SEEKABLE(in), static_cast<goffset>(offset), G_SEEK_SET,
                                     nullptr, nullptr)) {
    g_object_unref(in);
    return nullptr;
  }
  auto* stream = static_cast<TessaryFileRangeStream*>(g_object_new(
      tessary_file_range_stream_get_type(), "base-stream", in, "close-base-stream", TRUE, nullptr));
  // The filter stream holds its own reference to `in`.
  g_object_unref(in);
  stream->left = length;
  return G_INPUT_STREAM(stream);
}

// The request's Range header, "" without one.
std::string range_header(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* range = headers ? soup_message_headers_get_one(headers, "Range") : nullptr;
  return range ? range : "";
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& handler = *static_cast<SchemeHandler*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A request with no path is served as "/".
  SchemeResponse r = handler(path ? path : "/", range_header(request));
  GInputStream* stream = nullptr;
  gint64 length = static_cast<gint64>(r.body.size());
  if (!r.file.empty()) {
    GFile* file = g_file_new_for_path(r.file.c_str());
    GFileInputStream* in = g_file_read(file, nullptr, nullptr);
    GFileInfo* info =
        in ? g_file_input_stream_query_info(in, G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, nullptr)
           : nullptr;
    g_object_unref(file);
    // Without a file_length the whole file goes out and its current size is the length.
    if (in && info && !r.file_length) {
      stream = G_INPUT_STREAM(in);
      length = g_file_info_get_size(info);
    } else if (in && info) {
      // The part that is there now, should the file have shrunk since the handler looked.
      const auto size =
          static_cast<std::uint64_t>(std::max<goffset>(g_file_info_get_size(info), 0));
      // For a 1000-byte file, offset 900 and length 500 give 100 bytes; offset 1200 is clamped to
      // 1000 and gives 0.
      const std::uint64_t offset = std::min(r.file_offset, size);
      const std::uint64_t part = std::min(*r.file_length, size - offset);
      stream = file_range_stream(in, offset, part);
      length = static_cast<gint64>(part);
    } else if (in) {
      g_object_unref(in);
    }
    if (!stream) {
      // Any open, size or seek failure replaces the handler's whole response with this 404.
      r = {404, "text/plain", "not found", {}};
      length = static_cast<gint64>(r.body.size());
    }
    if (info) g_object_unref(info);
  }
  // Bodies and the 404 both go out as a memory stream over a copy of the text.
  if (!stream) {
    GBytes* bytes = g_bytes_new(r.body.data(), r.body.size());
    stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
  }
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, r.status, nullptr);
  if (!r.content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(response, r.content_type.c_str());
  }
  // The headers given here replace the response's own: the type goes in again, or the media
  // player sees none and refuses the file.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!r.content_type.empty()) {
    soup_message_headers_append(headers, "Content-Type", r.content_type.c_str());
  }
  // Every response allows the page origin, file and error answers alike.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin",
                              std::string(kPageOrigin).c_str());
  for (const auto& [name, value] : r.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

void serve_scheme(WebKitWebContext* context, const std::string& scheme,
                  const SchemeHandler& handler) {
  // The handler is copied to the heap for the registration; the destroy callback deletes it.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_scheme_request,
                                         new SchemeHandler(handler),
                                         [](gpointer p) { delete static_cast<SchemeHandler*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure and CORS-enabled, so the scheme is treated like https and may answer cross-origin
  // fetches.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace tessary::platform
