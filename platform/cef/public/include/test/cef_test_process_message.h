// Test control: process messages as a receiver gets them, for code that
// handles a page's requests and is tested without a renderer.

#ifndef CEF_INCLUDE_TEST_CEF_TEST_PROCESS_MESSAGE_H_
#define CEF_INCLUDE_TEST_CEF_TEST_PROCESS_MESSAGE_H_

#if !defined(CEF_TEST_CONTROLS)
#error "Test controls are for test targets: link the cef_test_controls library."
#endif

#include <string>
#include <vector>

#include "include/cef_process_message.h"

namespace cef_test {

// What a receiver gets for `sent` when a document of `source_url` sent it,
// framed by documents of `ancestor_urls` (nearest first): a read-only deep
// copy whose GetSourceURL() is `source_url`. It stays valid for as long as
// the test holds it. Null for an empty or invalid message.
CefRefPtr<CefProcessMessage> MakeReceivedMessage(
    CefRefPtr<CefProcessMessage> sent,
    const std::string& source_url,
    const std::vector<std::string>& ancestor_urls = {});

}  // namespace cef_test

#endif  // CEF_INCLUDE_TEST_CEF_TEST_PROCESS_MESSAGE_H_
