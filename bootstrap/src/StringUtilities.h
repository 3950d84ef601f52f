// Small string operations of the bootstrap.

#ifndef BOOTSTRAP_SRC_STRINGUTILITIES_H_
#define BOOTSTRAP_SRC_STRINGUTILITIES_H_

#include <list>
#include <string>
#include <vector>

class StringUtilities {
 public:
  // The parts between delimiters as std::getline reads them: an empty text
  // gives none, a trailing delimiter no empty last part, a leading one an
  // empty first part.
  static std::vector<std::string> split(const std::string& text,
                                        char delimiter);
  // The same, appended to `out`.
  static void split(const std::string& text,
                    char delimiter,
                    std::vector<std::string>& out);
  // The non-empty arguments joined by single blanks, each one that contains
  // a blank enclosed in double quotes (inner quotes are not escaped).
  static std::string makeIntoLaunchString(std::list<std::string> arguments);
  // Whether `name` is one plain path component: not empty, not "." or "..",
  // without "/" or "\\". Names from downloaded documents that become folder
  // names must be.
  static bool isPlainPathComponent(const std::string& name);
  // Whether `a` and `b` are the same SHA-1: both exactly 40 hexadecimal
  // digits, equal without regard to case. Any other text names no hash and
  // matches nothing.
  static bool sameSha1(const std::string& a, const std::string& b);
};

#endif  // BOOTSTRAP_SRC_STRINGUTILITIES_H_
