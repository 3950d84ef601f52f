// A compiled file-name predicate in the small predicate language the
// applications use to list folders:
//   self ENDSWITH 'suffix'
//   self LIKE 'pattern'      ("*" any run of characters, "/" included;
//                             "?" one character)
// Comparisons are case-sensitive. Any other text does not compile.

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_FILENAMEPATTERN_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_FILENAMEPATTERN_H_

#include <string>

namespace foundation {

class FileNamePattern {
 public:
  explicit FileNamePattern(const std::string& format);

  // False when the format was not understood; such a pattern matches nothing.
  bool isValid() const { return kind_ != Kind::kInvalid; }
  bool matches(const std::string& text) const;

 private:
  enum class Kind { kInvalid, kEndsWith, kLike };
  Kind kind_ = Kind::kInvalid;
  std::string operand_;
};

}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_FILENAMEPATTERN_H_
