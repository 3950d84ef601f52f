#include "src/browser/webkit_errors.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace cef_internal {

namespace {

struct NamedCode {
  cef_errorcode_t code;
  const char* name;
};

const NamedCode kNames[] = {
    {ERR_NONE, "ERR_NONE"},
    {ERR_FAILED, "ERR_FAILED"},
    {ERR_ABORTED, "ERR_ABORTED"},
    {ERR_INVALID_ARGUMENT, "ERR_INVALID_ARGUMENT"},
    {ERR_INVALID_HANDLE, "ERR_INVALID_HANDLE"},
    {ERR_FILE_NOT_FOUND, "ERR_FILE_NOT_FOUND"},
    {ERR_TIMED_OUT, "ERR_TIMED_OUT"},
    {ERR_FILE_TOO_BIG, "ERR_FILE_TOO_BIG"},
    {ERR_UNEXPECTED, "ERR_UNEXPECTED"},
    {ERR_ACCESS_DENIED, "ERR_ACCESS_DENIED"},
    {ERR_NOT_IMPLEMENTED, "ERR_NOT_IMPLEMENTED"},
    {ERR_CONNECTION_CLOSED, "ERR_CONNECTION_CLOSED"},
    {ERR_CONNECTION_RESET, "ERR_CONNECTION_RESET"},
    {ERR_CONNECTION_REFUSED, "ERR_CONNECTION_REFUSED"},
    {ERR_CONNECTION_ABORTED, "ERR_CONNECTION_ABORTED"},
    {ERR_CONNECTION_FAILED, "ERR_CONNECTION_FAILED"},
    {ERR_NAME_NOT_RESOLVED, "ERR_NAME_NOT_RESOLVED"},
    {ERR_INTERNET_DISCONNECTED, "ERR_INTERNET_DISCONNECTED"},
    {ERR_SSL_PROTOCOL_ERROR, "ERR_SSL_PROTOCOL_ERROR"},
    {ERR_ADDRESS_INVALID, "ERR_ADDRESS_INVALID"},
    {ERR_ADDRESS_UNREACHABLE, "ERR_ADDRESS_UNREACHABLE"},
    {ERR_CERT_COMMON_NAME_INVALID, "ERR_CERT_COMMON_NAME_INVALID"},
    {ERR_CERT_DATE_INVALID, "ERR_CERT_DATE_INVALID"},
    {ERR_CERT_AUTHORITY_INVALID, "ERR_CERT_AUTHORITY_INVALID"},
    {ERR_CERT_INVALID, "ERR_CERT_INVALID"},
    {ERR_INVALID_URL, "ERR_INVALID_URL"},
    {ERR_DISALLOWED_URL_SCHEME, "ERR_DISALLOWED_URL_SCHEME"},
    {ERR_UNKNOWN_URL_SCHEME, "ERR_UNKNOWN_URL_SCHEME"},
    {ERR_TOO_MANY_REDIRECTS, "ERR_TOO_MANY_REDIRECTS"},
    {ERR_UNSAFE_REDIRECT, "ERR_UNSAFE_REDIRECT"},
    {ERR_UNSAFE_PORT, "ERR_UNSAFE_PORT"},
    {ERR_INVALID_RESPONSE, "ERR_INVALID_RESPONSE"},
    {ERR_EMPTY_RESPONSE, "ERR_EMPTY_RESPONSE"},
    {ERR_CACHE_MISS, "ERR_CACHE_MISS"},
};

cef_errorcode_t FromIOError(int code) {
  switch (code) {
    case G_IO_ERROR_CONNECTION_REFUSED:
      return ERR_CONNECTION_REFUSED;
    case G_IO_ERROR_TIMED_OUT:
      return ERR_TIMED_OUT;
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_NETWORK_UNREACHABLE:
      return ERR_ADDRESS_UNREACHABLE;
    case G_IO_ERROR_CONNECTION_CLOSED:
      return ERR_CONNECTION_CLOSED;
    case G_IO_ERROR_NOT_FOUND:
      return ERR_FILE_NOT_FOUND;
    case G_IO_ERROR_PERMISSION_DENIED:
      return ERR_ACCESS_DENIED;
    case G_IO_ERROR_CANCELLED:
      return ERR_ABORTED;
    default:
      return ERR_FAILED;
  }
}

cef_errorcode_t FromNetworkError(int code) {
  switch (code) {
    case WEBKIT_NETWORK_ERROR_CANCELLED:
      return ERR_ABORTED;
    case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST:
      return ERR_FILE_NOT_FOUND;
    case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL:
      return ERR_UNKNOWN_URL_SCHEME;
    default:
      return ERR_FAILED;
  }
}

cef_errorcode_t FromPolicyError(int code) {
  switch (code) {
    // The browser itself stopped the navigation (a policy answer, a
    // download, a replaced load).
    case WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE:
      return ERR_ABORTED;
    case WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI:
      return ERR_UNKNOWN_URL_SCHEME;
    case WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT:
      return ERR_UNSAFE_PORT;
    default:
      return ERR_FAILED;
  }
}

}  // namespace

GQuark CefErrorQuark() {
  return g_quark_from_static_string("cef-error-quark");
}

cef_errorcode_t ErrorCodeFromGError(const GError* error) {
  if (!error)
    return ERR_FAILED;
  if (error->domain == CefErrorQuark())
    return static_cast<cef_errorcode_t>(error->code);
  if (error->domain == WEBKIT_NETWORK_ERROR)
    return FromNetworkError(error->code);
  if (error->domain == WEBKIT_POLICY_ERROR)
    return FromPolicyError(error->code);
  if (error->domain == G_IO_ERROR)
    return FromIOError(error->code);
  if (error->domain == G_RESOLVER_ERROR)
    return ERR_NAME_NOT_RESOLVED;
  if (error->domain == G_TLS_ERROR)
    return ERR_SSL_PROTOCOL_ERROR;
  return ERR_FAILED;
}

const char* ErrorCodeName(cef_errorcode_t code) {
  for (const NamedCode& entry : kNames) {
    if (entry.code == code)
      return entry.name;
  }
  return "ERR_FAILED";
}

}  // namespace cef_internal
