// One request of a launcher page as the client handler's dispatcher hands it
// to the request's handler: the browser whose page sent it, the request's
// name and its positional arguments, read through type-checked readers.
//
// The renderer writes every index of every request with the type the
// protocol gives it, but the browser process trusts no sender: each reader
// checks that the index exists and holds that type. When it does not, the
// reader logs a WARNING naming the request, the index and the expected type,
// and answers false; the handler then ignores the request (or, where the
// request has an error reply, sends that) instead of working on a fallback
// value.
//
// Made on the UI thread for one OnProcessMessageReceived call and used only
// during it. The message's arguments are valid only during that call, so the
// dictionary and list readers hand out writable deep copies that the handler
// may keep and pass to other threads.

#ifndef LAUNCHER_SRC_SHARED_UI_PAGEREQUEST_H_
#define LAUNCHER_SRC_SHARED_UI_PAGEREQUEST_H_

#include <cstddef>
#include <string>

#include "include/cef_browser.h"
#include "include/cef_process_message.h"
#include "include/cef_values.h"

class PageRequest {
 public:
  PageRequest(CefRefPtr<CefBrowser> browser,
              CefRefPtr<CefProcessMessage> message);

  // The requesting browser; every reply goes to it and to no other.
  CefRefPtr<CefBrowser> browser() const { return browser_; }
  const std::string& name() const { return name_; }

  // Each reads index `index` into `value` when it holds the reader's type;
  // otherwise logs the WARNING above and returns false, leaving `value`.
  bool ReadInt(size_t index, int* value) const;
  bool ReadBool(size_t index, bool* value) const;
  // As UTF-8.
  bool ReadString(size_t index, std::string* value) const;
  bool ReadDictionary(size_t index, CefRefPtr<CefDictionaryValue>* value) const;
  bool ReadList(size_t index, CefRefPtr<CefListValue>* value) const;

  // Logs the WARNING for an element of a list argument (or any other part of
  // the request) that is not of the `expected` type.
  void WarnMalformed(const std::string& what, const char* expected) const;

  // Sends `reply` to the renderer of `browser` (PID_RENDERER). Any thread;
  // a reply sent later holds its own reference to the browser until then.
  static void Send(CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefProcessMessage> reply);
  // Send to this request's browser.
  void Reply(CefRefPtr<CefProcessMessage> reply) const;

 private:
  // True when `index` holds `type`; logs the WARNING otherwise.
  bool Check(size_t index, CefValueType type, const char* expected) const;

  const CefRefPtr<CefBrowser> browser_;
  const std::string name_;
  const CefRefPtr<CefListValue> arguments_;  // null for a malformed message
};

#endif  // LAUNCHER_SRC_SHARED_UI_PAGEREQUEST_H_
