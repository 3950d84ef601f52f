// The process-wide record of the system's proxy settings. This build has no
// proxy source: the hooks leave the record empty and nothing calls them.

#ifndef BOOTSTRAP_SRC_PROXYINFORMATION_H_
#define BOOTSTRAP_SRC_PROXYINFORMATION_H_

#include <string>

struct ProxyConfig {};

class ProxyInformation {
 public:
  static ProxyInformation instance;

  std::string proxyAutoConfigURL;
  std::string manualProxy;
  std::string proxyBypassList;
  std::string proxyHost;
  std::string proxyPort;

  void _fetchProxyAutoConfigURL(ProxyConfig&) {}
  void _fetchManualProxy(ProxyConfig&) {}
  void _fetchProxyBypassList(ProxyConfig&) {}
};

#endif  // BOOTSTRAP_SRC_PROXYINFORMATION_H_
