#include "StringUtilities.h"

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
  while (std::getline(stream, part, delimiter))
    out.push_back(part);
}

std::string StringUtilities::makeIntoLaunchString(
    std::list<std::string> arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (argument.empty())
      continue;
    if (argument.find(' ') != std::string::npos)
      line += "\"" + argument + "\"";
    else
      line += argument;
    line += ' ';
  }
  if (!line.empty())
    line.pop_back();
  return line;
}

bool StringUtilities::isPlainPathComponent(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos &&
         name.find('\0') == std::string::npos;
}
