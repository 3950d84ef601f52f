// The engine's load errors as CEF codes and texts.

#include "src/browser/webkit_errors.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

namespace cef_internal {
namespace {

// The rows pair a domain with a code because a GError code number means something only within its
// domain. Several sources may share one result: a cancelled GIO operation, a cancelled WebKit load
// and a load interrupted by policy all become ERR_ABORTED.
TEST(WebKitErrorsTest, EngineErrorsMapToCefCodes) {
  const struct {
    GQuark domain;
    int code;
    cef_errorcode_t expected;
  } cases[] = {
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, ERR_CONNECTION_REFUSED},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, ERR_TIMED_OUT},
      {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, ERR_ADDRESS_UNREACHABLE},
      {G_IO_ERROR, G_IO_ERROR_CANCELLED, ERR_ABORTED},
      {G_IO_ERROR, G_IO_ERROR_FAILED, ERR_FAILED},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, ERR_NAME_NOT_RESOLVED},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, ERR_SSL_PROTOCOL_ERROR},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, ERR_ABORTED},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST,
       ERR_FILE_NOT_FOUND},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL,
       ERR_UNKNOWN_URL_SCHEME},
      {WEBKIT_POLICY_ERROR,
       WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
       ERR_ABORTED},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT,
       ERR_UNSAFE_PORT},
      // Our own failures keep their exact code.
      {CefErrorQuark(), ERR_UNKNOWN_URL_SCHEME, ERR_UNKNOWN_URL_SCHEME},
      {CefErrorQuark(), ERR_TOO_MANY_REDIRECTS, ERR_TOO_MANY_REDIRECTS},
      // Anything unknown is a plain failure, never success.
      {g_quark_from_static_string("other-domain"), 7, ERR_FAILED},
  };
  for (const auto& c : cases) {
    // Names the failing row, since every row runs through the same expectation below.
    SCOPED_TRACE(std::string(g_quark_to_string(c.domain)) + " " +
                 std::to_string(c.code));
    // The message is the same "x" for every row, so the result can rest only on domain and code.
    // The test owns the error and frees it in the same round.
    GError* error = g_error_new_literal(c.domain, c.code, "x");
    EXPECT_EQ(ErrorCodeFromGError(error), c.expected);
    g_error_free(error);
  }
  // A null error carries neither domain nor code and still has to count as a failure.
  EXPECT_EQ(ErrorCodeFromGError(nullptr), ERR_FAILED);
}

TEST(WebKitErrorsTest, NamesAreTheCodesOwn) {
  EXPECT_STREQ(ErrorCodeName(ERR_ABORTED), "ERR_ABORTED");
  EXPECT_STREQ(ErrorCodeName(ERR_CONNECTION_REFUSED), "ERR_CONNECTION_REFUSED");
  EXPECT_STREQ(ErrorCodeName(ERR_NAME_NOT_RESOLVED), "ERR_NAME_NOT_RESOLVED");
  // A number without a name of its own gets the text of the general failure, so callers have a
  // printable string even for -12345.
  EXPECT_STREQ(ErrorCodeName(static_cast<cef_errorcode_t>(-12345)),
               "ERR_FAILED");
}

}  // namespace
}  // namespace cef_internal
