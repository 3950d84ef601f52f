#include "include/wrapper/cef_stream_resource_handler.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "include/base/cef_logging.h"
#include "src/base/resource_task.h"

// Read-ahead state of a stream that may block. ReadResponse asks the FILE
// thread for one chunk and hands it out on the next call.
class CefStreamResourceHandler::Buffer {
 public:
  std::mutex lock;
  std::vector<char> data;
  size_t offset = 0;
  bool reading = false;
  bool eof = false;
  // Continued when the chunk under way is in: the latest caller's.
  CefRefPtr<CefCallback> callback;
};

CefStreamResourceHandler::CefStreamResourceHandler(
    const CefString& mime_type,
    CefRefPtr<CefStreamReader> stream)
    : CefStreamResourceHandler(200,
                               "OK",
                               mime_type,
                               CefResponse::HeaderMap(),
                               stream) {}

CefStreamResourceHandler::CefStreamResourceHandler(
    int status_code,
    const CefString& status_text,
    const CefString& mime_type,
    CefResponse::HeaderMap header_map,
    CefRefPtr<CefStreamReader> stream)
    : status_code_(status_code),
      status_text_(status_text),
      mime_type_(mime_type),
      header_map_(std::move(header_map)),
      stream_(stream),
      read_on_file_thread_(stream && stream->MayBlock()) {
  if (read_on_file_thread_)
    buffer_ = std::make_shared<Buffer>();
}

CefStreamResourceHandler::~CefStreamResourceHandler() = default;

bool CefStreamResourceHandler::ProcessRequest(CefRefPtr<CefRequest>,
                                              CefRefPtr<CefCallback> callback) {
  callback->Continue();
  return true;
}

void CefStreamResourceHandler::GetResponseHeaders(
    CefRefPtr<CefResponse> response,
    int64& response_length,
    CefString&) {
  response->SetStatus(status_code_);
  response->SetStatusText(status_text_);
  response->SetMimeType(mime_type_);
  if (!header_map_.empty())
    response->SetHeaderMap(header_map_);
  response_length = -1;
}

bool CefStreamResourceHandler::ReadResponse(void* data_out,
                                            int bytes_to_read,
                                            int& bytes_read,
                                            CefRefPtr<CefCallback> callback) {
  bytes_read = 0;
  if (!stream_ || bytes_to_read <= 0)
    return false;

  if (!read_on_file_thread_) {
    char* out = static_cast<char*>(data_out);
    size_t read = 0;
    do {
      read = stream_->Read(out + bytes_read, 1,
                           static_cast<size_t>(bytes_to_read - bytes_read));
      bytes_read += static_cast<int>(read);
    } while (read != 0 && bytes_read < bytes_to_read);
    return bytes_read > 0;
  }

  std::lock_guard<std::mutex> guard(buffer_->lock);
  if (buffer_->offset < buffer_->data.size()) {
    size_t n = std::min(static_cast<size_t>(bytes_to_read),
                        buffer_->data.size() - buffer_->offset);
    std::memcpy(data_out, buffer_->data.data() + buffer_->offset, n);
    buffer_->offset += n;
    bytes_read = static_cast<int>(n);
    return true;
  }
  if (buffer_->eof)
    return false;
  buffer_->callback = callback;
  if (buffer_->reading)
    return true;  // the chunk under way continues `callback` when it is in

  buffer_->reading = true;
  buffer_->data.clear();
  buffer_->offset = 0;
  std::shared_ptr<Buffer> buffer = buffer_;
  CefRefPtr<CefStreamReader> stream = stream_;
  size_t size = static_cast<size_t>(bytes_to_read);
  bool posted = cef_internal::PostOnceTask(TID_FILE, [buffer, stream, size] {
    std::vector<char> chunk(size);
    size_t read = stream->Read(chunk.data(), 1, size);
    chunk.resize(read);
    CefRefPtr<CefCallback> ready;
    {
      std::lock_guard<std::mutex> guard(buffer->lock);
      buffer->data.swap(chunk);
      buffer->eof = read == 0;
      buffer->reading = false;
      ready.swap(buffer->callback);
    }
    if (ready)
      ready->Continue();
  });
  if (!posted) {
    LOG(ERROR) << "Stream resource handler: no FILE thread to read on";
    buffer_->reading = false;
    buffer_->eof = true;
    buffer_->callback = nullptr;
    return false;
  }
  return true;
}

void CefStreamResourceHandler::Cancel() {
  // A read under way finishes on the FILE thread but continues no one.
  if (buffer_) {
    std::lock_guard<std::mutex> guard(buffer_->lock);
    buffer_->callback = nullptr;
  }
}
