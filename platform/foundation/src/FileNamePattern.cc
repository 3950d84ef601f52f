#include "foundation/FileNamePattern.h"

#include <vector>

namespace foundation {

namespace {

// Parses "self <OPERATOR> '<operand>'" with single spaces as written by the
// applications; the operand may not contain a quote.
bool parse(const std::string& format,
           const std::string& op,
           std::string& operand) {
  const std::string prefix = "self " + op + " '";
  if (format.compare(0, prefix.size(), prefix) != 0 ||
      format.size() < prefix.size() + 1 || format.back() != '\'')
    return false;
  operand = format.substr(prefix.size(), format.size() - prefix.size() - 1);
  return operand.find('\'') == std::string::npos;
}

// Wildcard match with "*" (any run) and "?" (one character), iterative with
// back-tracking to the last "*", so it runs in O(n*m) at worst.
bool like(const std::string& text, const std::string& pattern) {
  size_t t = 0, p = 0, starP = std::string::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++t;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

}  // namespace

FileNamePattern::FileNamePattern(const std::string& format) {
  if (parse(format, "ENDSWITH", operand_))
    kind_ = Kind::kEndsWith;
  else if (parse(format, "LIKE", operand_))
    kind_ = Kind::kLike;
  else
    operand_.clear();
}

bool FileNamePattern::matches(const std::string& text) const {
  switch (kind_) {
    case Kind::kEndsWith:
      return text.size() >= operand_.size() &&
             text.compare(text.size() - operand_.size(), operand_.size(),
                          operand_) == 0;
    case Kind::kLike:
      return like(text, operand_);
    case Kind::kInvalid:
      break;
  }
  return false;
}

}  // namespace foundation
