/*
 * Fetches the configuration document while constructing and then answers what has to be updated.
 * The URL is checked first, the request is limited in time, size and redirects, and only the body
 * of a 2xx answer reaches the parser, which fills this object's fields. `loaded` tells whether
 * that worked; callers need it before trusting the comparisons, which read those fields without
 * checking it. The update methods compare the fields with the installed state in the shared
 * settings, while canRunWithoutConfig() looks at the settings and platform alone.
 */
#include "LauncherConfiguration.h"

#include <algorithm>
#include <cctype>

#include "HTTPRequest.h"
#include "JsonParser.h"
#include "LogFile.h"
#include "Platform.h"
#include "Settings.h"
#include "StringUtilities.h"

namespace {

std::string lowerCase(std::string text) {
  // The character is taken as unsigned because std::tolower is undefined for negative values other
  // than EOF.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool isLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "[::1]")
    return true;
  // 127.0.0.0/8 in dotted decimal, four parts.
  if (host.compare(0, 4, "127.") != 0)
    return false;
  int parts = 0;
  size_t start = 0;
  // The comparison includes the end of the text so that a trailing dot yields one more, empty
  // part: for "127.0.0.1." the start reaches 10, the size, and the host is refused.
  while (start <= host.size()) {
    size_t end = host.find('.', start);
    if (end == std::string::npos)
      end = host.size();
    const std::string part = host.substr(start, end - start);
    // The length and digit checks come before std::stoi, which would throw on an empty,
    // non-numeric or very long part.
    if (part.empty() || part.size() > 3 ||
        part.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(part) > 255)
      return false;
    ++parts;
    start = end + 1;
  }
  return parts == 4;
}

}  // namespace

bool LauncherConfiguration::isAcceptableConfigUrl(const std::string& url) {
  const size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos)
    return false;
  const std::string scheme = lowerCase(url.substr(0, schemeEnd));
  if (scheme == "https")
    return true;
  if (scheme != "http")
    return false;
  const size_t hostStart = schemeEnd + 3;
  const size_t authorityEnd = url.find_first_of("/?#", hostStart);
  std::string authority = url.substr(
      hostStart, authorityEnd == std::string::npos ? std::string::npos
                                                   : authorityEnd - hostStart);
  // Anything a URL parser might read differently is refused outright.
  if (authority.find_first_of("@\\ \t\r\n%") != std::string::npos)
    return false;
  std::string host = authority;
  // A bracketed IPv6 address contains colons itself, so it is cut after the bracket and not at the
  // first colon: "[::1]:8080" gives "[::1]".
  if (!host.empty() && host[0] == '[') {
    const size_t close = host.find(']');
    if (close == std::string::npos)
      return false;
    host = host.substr(0, close + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  return isLoopbackHost(lowerCase(host));
}

LauncherConfiguration::LauncherConfiguration(Platform* platform,
                                             Settings& settings,
                                             LogFile& log)
    : loaded(false), log(&log), settings(&settings), platform(platform) {
  const int tries = settings.javaVersion.empty() ? 3 : 1;
  // In this constructor `log` and `settings` are the reference parameters, which hide the pointer
  // members of the same names.
  log << "LauncherConfiguration from: " << settings.configUrl << std::endl;

  // Stays empty when the URL is refused or the answer is not a finished 2xx one, so that all these
  // cases end as a failed load.
  std::string body;
  if (!isAcceptableConfigUrl(settings.configUrl)) {
    // The document decides what runs: it comes over https, or over plain
    // http only from this machine.
    log << "Refusing the configuration URL: it must use https (http only "
           "for a loopback host)"
        << std::endl;
  } else {
    HTTPRequest request(std::string(settings.configUrl));
    // Nor may a redirect take an https document to plain http, or a plain
    // http one away from this machine.
    request.setAllowsInsecureRedirects(
        lowerCase(settings.configUrl.substr(0, 7)) == "http://");
    request.setRestrictsPlainHttpToLoopback(true);
    request.setDeadline(settings.configDeadlineMs);
    request.setMaximumBodySize(settings.configMaxBytes);
    request.setNumberOfDownloadTries(tries);
    request.send();
    const HTTPResponse& response = request.getResponse();
    // Only a successful answer is the document; an error page is not.
    if (response.getStatus() == HTTPResponse::Finished &&
        response.getResponseCode() >= 200 && response.getResponseCode() <= 299)
      body = response.getBody();
  }
  if (body.empty())
    log << "Failed to download config file" << std::endl;
  loaded = !body.empty() && JsonParser::parseLauncherConfiguration(
                                body, *this, settings, *platform);
}

// The plain comparison also makes two empty hashes count as equal; sameSha1() covers hashes that
// differ only in case.
bool LauncherConfiguration::shouldUpdateNativeLauncher() {
  if (settings->appHash == appHash ||
      StringUtilities::sameSha1(settings->appHash, appHash)) {
    *log << "Native launcher is current" << std::endl;
    return false;
  }
  *log << "Native update needed" << std::endl;
  return true;
}

bool LauncherConfiguration::shouldUpdateJavaRuntime() {
  if (platform->isOSX())
    return false;
  // Any difference counts, not only a higher version, so a configuration can also lead back to an
  // older runtime. A configuration that names no version asks for no update.
  if (!javaVersion.empty() && javaVersion != settings->javaVersion) {
    *log << "We need to update the java runtime!" << std::endl;
    *log << "Java version: \"" << javaVersion << "\"" << std::endl;
    *log << "Current Java version: \"" << settings->javaVersion << "\""
         << std::endl;
    return true;
  }
  return false;
}

// In jar mode the answer is false only when the jar exists and its hash matches the configured
// one; a missing configured hash means update. In library mode the answer is true either way, and
// the file check only picks the log text.
bool LauncherConfiguration::shouldUpdateJavaLauncher() {
  if (platform->shouldUseJar()) {
    if (!File(settings->launcherDir, settings->jarName).isFile()) {
      *log << "We need to extract the launcher jar, it doesn't exist!"
           << std::endl;
      return true;
    }
    if (jarSha1.empty()) {
      *log << "Launcher jar exists, but I don't know if it's up to date. It "
              "has a hash of "
           << settings->jarHash << std::endl;
      return true;
    }
    if (jarSha1 == settings->jarHash ||
        StringUtilities::sameSha1(jarSha1, settings->jarHash)) {
      *log << "Launcher jar is up to date with hash " << settings->jarHash
           << std::endl;
      return false;
    }
    *log << "Launcher jar is outdated, should be " << jarSha1 << " but is "
         << settings->jarHash << std::endl;
    return true;
  }
  if (File(settings->launcherDir, "launcher.dll").isFile()) {
    *log << "Launcher library exists, but I don't know if it's up to date. It "
            "has a hash of "
         << settings->libraryHash << std::endl;
  } else {
    *log << "We need to extract the launcher library, it doesn't exist!"
         << std::endl;
  }
  return true;
}

// Needs a known runtime version and, in jar mode, a known jar hash; whether that hash is current
// cannot be told without a configuration.
bool LauncherConfiguration::canRunWithoutConfig() {
  if (settings->javaVersion.empty())
    return false;
  if (platform->shouldUseJar())
    return !settings->jarHash.empty();
  return true;
}

bool LauncherConfiguration::needsUpdate() {
  // When the native launcher is due, the runtime is not checked and its log lines are not written.
  // The launcher jar is not considered here; shouldUpdateJavaLauncher() has to be asked
  // separately.
  return shouldUpdateNativeLauncher() || shouldUpdateJavaRuntime();
}
