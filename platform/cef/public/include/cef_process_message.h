// Process messages: a name and an argument list sent between the browser
// process and a renderer process (CefBrowser::SendProcessMessage).

#ifndef CEF_INCLUDE_CEF_PROCESS_MESSAGE_H_
#define CEF_INCLUDE_CEF_PROCESS_MESSAGE_H_

#include <vector>

#include "include/cef_base.h"
#include "include/cef_values.h"
#include "include/internal/cef_types_browser.h"

// PID_BROWSER 0, PID_RENDERER 1.
typedef cef_process_id_t CefProcessId;

// A message made with Create is valid and writable. A received message is
// read-only, and so is every reference taken from its argument list; it is
// valid only during the call that delivers it. Not thread-safe: one thread at
// a time.
class CefProcessMessage : public virtual CefBase {
 public:
  // A new message with an empty, writable argument list. The name is kept as
  // given; receivers compare it exactly, so an empty name matches nothing.
  static CefRefPtr<CefProcessMessage> Create(const CefString& name);

  virtual bool IsValid() = 0;
  virtual bool IsReadOnly() = 0;
  // A writable deep copy with the same name; null when invalid.
  virtual CefRefPtr<CefProcessMessage> Copy() = 0;
  virtual CefString GetName() = 0;
  // A live reference to the message's arguments; null when invalid.
  virtual CefRefPtr<CefListValue> GetArgumentList() = 0;
  // Stand-in: the committed URL of the document whose script sent this
  // message, as the sending process recorded it; empty for a message made in
  // this process. CEF 3.2785 names only the browser of a received message;
  // the browser process checks a sender's origin by this URL instead of the
  // view's address, which during a navigation is already the target's.
  virtual CefString GetSourceURL() = 0;
  // Stand-in: the committed URLs of the documents of the frames above the
  // sending document's, nearest first, the top frame's last, as the sending
  // process read them; a frame of another origin than the one below it
  // reads as "" and ends the list. Empty for a message of a main frame's
  // document or made in this process. CEF 3.2785 gives no sending frame at
  // all; the browser process checks the whole chain of a request by these.
  virtual void GetSourceAncestorURLs(std::vector<CefString>& urls) = 0;
};

#endif  // CEF_INCLUDE_CEF_PROCESS_MESSAGE_H_
