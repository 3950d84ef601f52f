/*
 * Adds or strips the slashes at the end of a URL, working on its own copy.
 */
#include "shared/URLText.h"

namespace URLText {

std::string WithTrailingSlash(std::string url) {
  if (url.empty() || url.back() != '/')
    url.push_back('/');
  return url;
}

std::string WithoutTrailingSlashes(std::string url) {
  while (!url.empty() && url.back() == '/')
    url.pop_back();
  return url;
}

}  // namespace URLText
