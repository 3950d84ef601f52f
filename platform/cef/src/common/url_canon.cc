#include "src/common/url_canon.h"

#include <cstring>
#include <vector>

#include "src/base/hex.h"
#include "src/base/string_util.h"
#include "src/common/scheme_registry.h"

namespace cef_internal {

namespace {

// The parts of a URL of a standard scheme. `has_*` tell an empty part from a
// missing one ("a:b?" has an empty query).
struct UrlParts {
  std::string scheme;    // lower-cased, without ":"
  std::string userinfo;  // without "@"
  std::string host;
  std::string port;  // digits, without ":"
  std::string path;
  bool has_query = false;
  std::string query;  // without "?"
  bool has_fragment = false;
  std::string fragment;  // without "#"
};

bool IsAsciiAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// Length of the scheme at the start of `url` ("" when there is none): a
// letter, then letters, digits, "+", "-" or ".", then ":".
size_t SchemeLength(const std::string& url) {
  if (url.empty() || !IsAsciiAlpha(url[0]))
    return 0;
  for (size_t i = 1; i < url.size(); ++i) {
    char c = url[i];
    if (c == ':')
      return i;
    if (!IsAsciiAlpha(c) && !IsAsciiDigit(c) && c != '+' && c != '-' &&
        c != '.')
      return 0;
  }
  return 0;
}

// Removes leading and trailing spaces and control characters, and tabs and
// line breaks anywhere, as browsers do with typed and parsed URLs.
std::string TrimUrl(const std::string& url) {
  size_t begin = 0;
  size_t end = url.size();
  while (begin < end && static_cast<unsigned char>(url[begin]) <= 0x20)
    ++begin;
  while (end > begin && static_cast<unsigned char>(url[end - 1]) <= 0x20)
    --end;
  std::string out;
  out.reserve(end - begin);
  for (size_t i = begin; i < end; ++i) {
    if (url[i] != '\t' && url[i] != '\n' && url[i] != '\r')
      out += url[i];
  }
  return out;
}

enum class Part { kPath, kQuery, kFragment, kUserinfo };

// Appends `c`, percent-encoded when `part` does not allow it as it is. A "%"
// is always kept: an existing escape stays as written.
void AppendEncoded(char c, Part part, std::string* out) {
  unsigned char u = static_cast<unsigned char>(c);
  bool encode = u <= 0x20 || u >= 0x7f || c == '"' || c == '<' || c == '>';
  if (part == Part::kPath || part == Part::kFragment)
    encode = encode || c == '`';
  if (part == Part::kPath)
    encode = encode || c == '{' || c == '}';
  if (part == Part::kUserinfo)
    encode = encode || c == '@' || c == '/' || c == ':' || c == '?' || c == '#';
  if (!encode) {
    *out += c;
    return;
  }
  AppendPercentEscape(u, out);
}

std::string EncodePart(const std::string& in, Part part) {
  std::string out;
  out.reserve(in.size());
  for (char c : in)
    AppendEncoded(c, part, &out);
  return out;
}

// "." or its escaped forms.
bool IsSingleDot(const std::string& segment) {
  std::string lower = ToLowerAscii(segment);
  return lower == "." || lower == "%2e";
}

// ".." or its escaped forms.
bool IsDoubleDot(const std::string& segment) {
  std::string lower = ToLowerAscii(segment);
  return lower == ".." || lower == ".%2e" || lower == "%2e." ||
         lower == "%2e%2e";
}

// Resolves "." and ".." segments of an absolute path (one that starts with
// "/"); ".." at the root stays at the root.
std::string CanonicalPath(const std::string& path) {
  std::vector<std::string> segments;
  size_t pos = 1;
  bool ends_in_directory = false;
  while (true) {
    size_t slash = path.find('/', pos);
    std::string segment = path.substr(
        pos, slash == std::string::npos ? std::string::npos : slash - pos);
    bool last = slash == std::string::npos;
    if (IsSingleDot(segment)) {
      ends_in_directory = last;
    } else if (IsDoubleDot(segment)) {
      if (!segments.empty())
        segments.pop_back();
      ends_in_directory = last;
    } else {
      segments.push_back(EncodePart(segment, Part::kPath));
      ends_in_directory = false;
    }
    if (last)
      break;
    pos = slash + 1;
  }
  std::string out;
  for (const std::string& segment : segments)
    out += "/" + segment;
  if (ends_in_directory || out.empty())
    out += "/";
  return out;
}

// Decodes %XX escapes, lower-cases, and refuses what a host may not hold.
// Hosts beyond ASCII are refused too: this stand-in has no IDNA mapping.
bool CanonicalHost(const std::string& in, std::string* out) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '%' && i + 2 < in.size() && HexDigitValue(in[i + 1]) >= 0 &&
        HexDigitValue(in[i + 2]) >= 0) {
      c = static_cast<char>(HexDigitValue(in[i + 1]) * 16 +
                            HexDigitValue(in[i + 2]));
      i += 2;
    }
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f || std::strchr("#%/:<>?@[\\]^|\"", c))
      return false;
    *out += ToLowerAsciiChar(c);
  }
  return true;
}

const char* DefaultPort(const std::string& scheme) {
  if (scheme == "http" || scheme == "ws")
    return "80";
  if (scheme == "https" || scheme == "wss")
    return "443";
  if (scheme == "ftp")
    return "21";
  return nullptr;
}

// Splits a trimmed URL of a standard scheme. Backslashes before the query
// count as slashes, and any number of slashes may follow the scheme.
UrlParts SplitStandardUrl(const std::string& url, size_t scheme_length) {
  UrlParts parts;
  parts.scheme = ToLowerAscii(url.substr(0, scheme_length));
  std::string rest = url.substr(scheme_length + 1);

  size_t hash = rest.find('#');
  if (hash != std::string::npos) {
    parts.has_fragment = true;
    parts.fragment = rest.substr(hash + 1);
    rest.resize(hash);
  }
  size_t question = rest.find('?');
  if (question != std::string::npos) {
    parts.has_query = true;
    parts.query = rest.substr(question + 1);
    rest.resize(question);
  }
  for (char& c : rest) {
    if (c == '\\')
      c = '/';
  }

  // file URLs may have an empty host ("file:///tmp"), so only the two
  // slashes of "//" introduce their authority.
  size_t begin = 0;
  size_t max_slashes = parts.scheme == "file" ? 2 : std::string::npos;
  while (begin < rest.size() && rest[begin] == '/' && begin < max_slashes)
    ++begin;
  size_t path_begin = rest.find('/', begin);
  std::string authority =
      rest.substr(begin, path_begin == std::string::npos ? std::string::npos
                                                         : path_begin - begin);
  parts.path =
      path_begin == std::string::npos ? std::string() : rest.substr(path_begin);

  size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    parts.userinfo = authority.substr(0, at);
    authority = authority.substr(at + 1);
  }
  // A port follows the last ":" unless it belongs to an IPv6 literal.
  size_t colon = authority.rfind(':');
  size_t bracket = authority.rfind(']');
  if (colon != std::string::npos &&
      (bracket == std::string::npos || colon > bracket)) {
    parts.port = authority.substr(colon + 1);
    authority.resize(colon);
  }
  parts.host = authority;
  return parts;
}

// The canonical host and port of a standard URL's parts, or false.
bool CanonicalAuthority(const UrlParts& parts,
                        std::string* host,
                        std::string* port) {
  if (!parts.host.empty() && parts.host[0] == '[') {
    // IPv6 literal: kept as written, lower-cased.
    if (parts.host.back() != ']')
      return false;
    for (char c : parts.host.substr(1, parts.host.size() - 2)) {
      if (HexDigitValue(c) < 0 && c != ':' && c != '.')
        return false;
    }
    *host = ToLowerAscii(parts.host);
  } else if (!CanonicalHost(parts.host, host)) {
    return false;
  }
  if (host->empty() && parts.scheme != "file")
    return false;

  port->clear();
  if (!parts.port.empty()) {
    unsigned long value = 0;
    for (char c : parts.port) {
      if (!IsAsciiDigit(c))
        return false;
      value = value * 10 + static_cast<unsigned long>(c - '0');
      if (value > 65535)
        return false;
    }
    *port = std::to_string(value);
    const char* default_port = DefaultPort(parts.scheme);
    if (default_port && *port == default_port)
      port->clear();
  }
  return true;
}

}  // namespace

std::string GetUrlScheme(const std::string& url) {
  std::string trimmed = TrimUrl(url);
  return ToLowerAscii(trimmed.substr(0, SchemeLength(trimmed)));
}

bool CanonicalizeUrl(const std::string& url, std::string* out) {
  out->clear();
  std::string trimmed = TrimUrl(url);
  size_t scheme_length = SchemeLength(trimmed);
  if (scheme_length == 0 ||
      !IsStandardScheme(trimmed.substr(0, scheme_length))) {
    *out = url;
    return true;
  }

  UrlParts parts = SplitStandardUrl(trimmed, scheme_length);
  std::string host;
  std::string port;
  if (!CanonicalAuthority(parts, &host, &port))
    return false;

  std::string result = parts.scheme + "://";
  if (!parts.userinfo.empty()) {
    size_t colon = parts.userinfo.find(':');
    result += EncodePart(parts.userinfo.substr(0, colon), Part::kUserinfo);
    if (colon != std::string::npos) {
      result += ":";
      result += EncodePart(parts.userinfo.substr(colon + 1), Part::kUserinfo);
    }
    result += "@";
  }
  result += host;
  if (!port.empty())
    result += ":" + port;
  result += CanonicalPath(parts.path.empty() ? "/" : parts.path);
  if (parts.has_query)
    result += "?" + EncodePart(parts.query, Part::kQuery);
  if (parts.has_fragment)
    result += "#" + EncodePart(parts.fragment, Part::kFragment);
  *out = result;
  return true;
}

std::string CanonicalUrl(const std::string& url) {
  std::string out;
  CanonicalizeUrl(url, &out);
  return out;
}

std::string StripUrlFragment(const std::string& url) {
  return url.substr(0, url.find('#'));
}

std::string StripUrlQueryAndFragment(const std::string& url) {
  return url.substr(0, url.find_first_of("?#"));
}

std::string GetUrlOrigin(const std::string& url) {
  std::string canonical;
  if (GetUrlScheme(url).empty() || !IsStandardScheme(GetUrlScheme(url)) ||
      !CanonicalizeUrl(url, &canonical)) {
    return "null";
  }
  size_t authority_begin = canonical.find("://") + 3;
  size_t path_begin = canonical.find('/', authority_begin);
  std::string origin = canonical.substr(0, path_begin);
  // The origin carries no credentials.
  size_t at = origin.find('@', authority_begin);
  if (at != std::string::npos)
    origin.erase(authority_begin, at + 1 - authority_begin);
  return origin;
}

std::string GetUrlHost(const std::string& url) {
  std::string origin = GetUrlOrigin(url);
  if (origin == "null")
    return std::string();
  std::string authority = origin.substr(origin.find("://") + 3);
  size_t bracket = authority.rfind(']');
  size_t colon = authority.rfind(':');
  if (colon != std::string::npos &&
      (bracket == std::string::npos || colon > bracket))
    authority.resize(colon);
  return authority;
}

}  // namespace cef_internal
