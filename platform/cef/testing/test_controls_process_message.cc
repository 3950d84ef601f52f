/*
 * Makes a received copy of a sent message for tests, passing on the given source URL.
 */
#include "include/test/cef_test_process_message.h"

#include "src/process_message_internal.h"

namespace cef_test {

CefRefPtr<CefProcessMessage> MakeReceivedMessage(
    CefRefPtr<CefProcessMessage> sent,
    const std::string& source_url) {
  return cef_internal::CreateReceivedMessageCopy(sent, source_url);
}

}  // namespace cef_test
