// Addresses of this machine for tests that need a peer which is not on
// loopback (to prove that something refuses to talk to it).

#ifndef TESTS_SUPPORT_INCLUDE_TEST_SUPPORT_NETWORK_H_
#define TESTS_SUPPORT_INCLUDE_TEST_SUPPORT_NETWORK_H_

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <string>

namespace tessaline_test {

// An IPv4 address of this machine that is not a loopback address, in dotted
// form, or "" when it has none (tests then skip, saying why).
inline std::string NonLoopbackAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0)
    return "";
  std::string found;
  for (ifaddrs* it = list; it && found.empty(); it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET)
      continue;
    const in_addr address =
        reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr;
    if ((ntohl(address.s_addr) >> 24) == 127)
      continue;
    char text[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, &address, text, sizeof(text)))
      found = text;
  }
  freeifaddrs(list);
  return found;
}

}  // namespace tessaline_test

#endif  // TESTS_SUPPORT_INCLUDE_TEST_SUPPORT_NETWORK_H_
