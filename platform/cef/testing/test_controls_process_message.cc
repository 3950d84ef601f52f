#include "include/test/cef_test_process_message.h"

#include "src/common/process_message_internal.h"

namespace cef_test {

CefRefPtr<CefProcessMessage> MakeReceivedMessage(
    CefRefPtr<CefProcessMessage> sent,
    const std::string& source_url,
    const std::vector<std::string>& ancestor_urls) {
  std::string source = source_url;
  for (const std::string& url : ancestor_urls)
    source += "\n" + url;
  return cef_internal::CreateReceivedMessageCopy(sent, source);
}

}  // namespace cef_test
