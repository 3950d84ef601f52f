/*
 * Implements splitting, command line joining and two strict checks on text, one for path
 * components and one for SHA-1 values, all without shared state.
 */
#include "StringUtilities.h"

#include <cctype>
#include <sstream>

std::vector<std::string> StringUtilities::split(const std::string& text,
                                                char delimiter) {
  std::vector<std::string> parts;
  split(text, delimiter, parts);
  return parts;
}

void StringUtilities::split(const std::string& text,
                            char delimiter,
                            std::vector<std::string>& out) {
  std::stringstream stream(text);
  std::string part;
  // After a trailing delimiter getline finds nothing more to read and fails, so "a," gives just
  // "a".
  while (std::getline(stream, part, delimiter))
    out.push_back(part);
}

std::string StringUtilities::makeIntoLaunchString(
    std::list<std::string> arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (argument.empty())
      continue;
    // Only a blank calls for quotes; an argument with a tab stays bare.
    if (argument.find(' ') != std::string::npos)
      line += "\"" + argument + "\"";
    else
      line += argument;
    line += ' ';
  }
  // Removes the blank after the last argument. When every argument was empty there is none, and
  // pop_back() on an empty string is undefined.
  if (!line.empty())
    line.pop_back();
  return line;
}

bool StringUtilities::isPlainPathComponent(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool StringUtilities::sameSha1(const std::string& a, const std::string& b) {
  auto isSha1 = [](const std::string& text) {
    return text.size() == 40 &&
           text.find_first_not_of("0123456789abcdefABCDEF") ==
               std::string::npos;
  };
  // Past this point both texts have 40 characters, so an index into one also fits the other.
  if (!isSha1(a) || !isSha1(b))
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}
