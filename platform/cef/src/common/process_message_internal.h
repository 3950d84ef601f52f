// Stand-in internals for process messages: the receiving side's view of a
// message that was sent.

#ifndef CEF_SRC_COMMON_PROCESS_MESSAGE_INTERNAL_H_
#define CEF_SRC_COMMON_PROCESS_MESSAGE_INTERNAL_H_

#include <string>

#include "include/cef_process_message.h"

namespace cef_internal {

// What a receiver gets for `message`: a read-only deep copy (name and
// arguments), taken now, so that later changes by the sender do not show,
// carrying `source_url` as the sending document's URL, followed by the URLs
// of the frames above it, a line each (GetSourceAncestorURLs). Null for an
// empty or invalid message.
CefRefPtr<CefProcessMessage> CreateReceivedMessageCopy(
    CefRefPtr<CefProcessMessage> message,
    const std::string& source_url = std::string());

// A received message named `name` whose arguments are `arguments` (which may
// be empty) made read-only, carrying `source_url`. The data of a free-standing
// writable list, such as the decoder makes, is taken over without a copy (so
// no other reference into it may be held): the caller's handle reads as
// invalid afterwards. Any other list is copied.
CefRefPtr<CefProcessMessage> CreateReceivedMessage(
    const std::string& name,
    CefRefPtr<CefListValue> arguments,
    const std::string& source_url);

// Ends the validity of a message made by CreateReceivedMessageCopy once its
// delivery call has returned: the message and every reference taken from its
// argument list read as invalid afterwards.
void InvalidateReceivedMessage(CefRefPtr<CefProcessMessage> message);

}  // namespace cef_internal

#endif  // CEF_SRC_COMMON_PROCESS_MESSAGE_INTERNAL_H_
