// The error code that a failed transfer reports, chosen among the codes of
// cef_errorcode_t.

#include <openssl/x509_vfy.h>

#include <cerrno>

#include "src/net/curl_service.h"

namespace cef_internal {

namespace {

cef_errorcode_t CertificateError(long verify_result) {
  switch (verify_result) {
    case X509_V_OK:
      // curl checks the host name itself, after OpenSSL accepted the chain.
      return ERR_CERT_COMMON_NAME_INVALID;
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return ERR_CERT_DATE_INVALID;
    case X509_V_ERR_CERT_REVOKED:
      return ERR_CERT_REVOKED;
    case X509_V_ERR_HOSTNAME_MISMATCH:
      return ERR_CERT_COMMON_NAME_INVALID;
    case X509_V_ERR_UNABLE_TO_GET_CRL:
      return ERR_CERT_UNABLE_TO_CHECK_REVOCATION;
    default:
      return ERR_CERT_AUTHORITY_INVALID;
  }
}

}  // namespace

cef_errorcode_t CurlErrorToCefError(const CurlOutcome& outcome,
                                    const CurlResponseInfo& response) {
  switch (outcome.code) {
    case CURLE_OK:
      return ERR_NONE;
    case CURLE_UNSUPPORTED_PROTOCOL:
      // The first URL's scheme is checked before the start, so after a
      // redirect answer this is one to a scheme other than http or https;
      // otherwise the status line was unusable.
      if (response.status >= 300 && response.status < 400)
        return ERR_UNSAFE_REDIRECT;
      return ERR_INVALID_RESPONSE;
    case CURLE_URL_MALFORMAT:
      return ERR_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_PROXY:
      return ERR_TUNNEL_CONNECTION_FAILED;
    case CURLE_COULDNT_RESOLVE_HOST:
      return ERR_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
      switch (outcome.os_errno) {
        case ECONNREFUSED:
          return ERR_CONNECTION_REFUSED;
        case ENETUNREACH:
        case EHOSTUNREACH:
          return ERR_ADDRESS_UNREACHABLE;
        case EADDRNOTAVAIL:
          return ERR_ADDRESS_INVALID;
        case ETIMEDOUT:
          return ERR_TIMED_OUT;
        default:
          return ERR_CONNECTION_FAILED;
      }
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
      return ERR_INVALID_RESPONSE;
    case CURLE_PARTIAL_FILE:
      // The connection closed before the announced length, or before the
      // last chunk, had arrived.
      return ERR_CONNECTION_CLOSED;
    case CURLE_OPERATION_TIMEDOUT:
      return ERR_TIMED_OUT;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
      return ERR_SSL_PROTOCOL_ERROR;
    case CURLE_SSL_CIPHER:
      return ERR_SSL_VERSION_OR_CIPHER_MISMATCH;
    case CURLE_SSL_CLIENTCERT:
      return ERR_SSL_CLIENT_AUTH_CERT_NEEDED;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return CertificateError(outcome.ssl_verify_result);
    case CURLE_SSL_CRL_BADFILE:
      return ERR_CERT_UNABLE_TO_CHECK_REVOCATION;
    case CURLE_SSL_ISSUER_ERROR:
      return ERR_CERT_AUTHORITY_INVALID;
    case CURLE_ABORTED_BY_CALLBACK:
      return ERR_ABORTED;
    case CURLE_TOO_MANY_REDIRECTS:
      return ERR_TOO_MANY_REDIRECTS;
    case CURLE_GOT_NOTHING:
      return ERR_EMPTY_RESPONSE;
    case CURLE_FILESIZE_EXCEEDED:
      return ERR_FILE_TOO_BIG;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      switch (outcome.os_errno) {
        case ECONNRESET:
        case EPIPE:
          return ERR_CONNECTION_RESET;
        case ECONNABORTED:
          return ERR_CONNECTION_ABORTED;
        case 0:
          // Not a socket error: curl could not parse the chunked body.
          if (outcome.code == CURLE_RECV_ERROR && response.chunked)
            return ERR_INVALID_CHUNKED_ENCODING;
          return ERR_CONNECTION_CLOSED;
        default:
          return ERR_CONNECTION_FAILED;
      }
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_RECURSIVE_API_CALL:
      return ERR_UNEXPECTED;
    default:
      return ERR_FAILED;
  }
}

}  // namespace cef_internal
