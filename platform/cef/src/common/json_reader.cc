#include "src/common/json_reader.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <locale.h>

#include "include/internal/cef_types.h"
#include "src/base/hex.h"
#include "src/base/unicode.h"
#include "src/common/values_impl.h"

using cef_values::Node;

namespace cef_internal {

namespace {

// The container that would be this deep fails: 99 levels of nesting are
// the most a document may have, as with the reference reader whose error
// texts these are.
constexpr int kMaxDepth = 100;

const char* ErrorText(cef_json_parser_error_t code) {
  switch (code) {
    case JSON_INVALID_ESCAPE:
      return "Invalid escape sequence.";
    case JSON_SYNTAX_ERROR:
      return "Syntax error.";
    case JSON_UNEXPECTED_TOKEN:
      return "Unexpected token.";
    case JSON_TRAILING_COMMA:
      return "Trailing comma not allowed.";
    case JSON_TOO_MUCH_NESTING:
      return "Too much nesting.";
    case JSON_UNEXPECTED_DATA_AFTER_ROOT:
      return "Unexpected data after root element.";
    case JSON_UNSUPPORTED_ENCODING:
      return "Unsupported encoding. JSON must be UTF-8.";
    case JSON_UNQUOTED_DICTIONARY_KEY:
      return "Dictionary keys must be quoted.";
    default:
      return "";
  }
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A recursive-descent reader. `pos_` is the next unread byte; every Parse*
// method starts on the first byte of its token and returns past its last.
class Reader {
 public:
  Reader(const std::string& text, int options)
      : text_(text),
        allow_trailing_commas_(options & JSON_PARSER_ALLOW_TRAILING_COMMAS) {}

  JsonReadResult Read() {
    JsonReadResult result;
    if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0)
      pos_ = line_base_ = 3;
    SkipWhitespace();
    std::unique_ptr<Node> root = ParseValue(0);
    if (root) {
      SkipWhitespace();
      if (!AtEnd()) {
        Fail(JSON_UNEXPECTED_DATA_AFTER_ROOT, pos_);
        root.reset();
      }
    }
    if (!root) {
      result.error = error_;
      result.message = "Line: " + std::to_string(error_line_) +
                       ", column: " + std::to_string(error_column_) + ", " +
                       ErrorText(error_);
    }
    result.root = std::move(root);
    return result;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  void Fail(cef_json_parser_error_t code, size_t at) {
    error_ = code;
    error_line_ = line_;
    error_column_ = at - line_base_ + 1;
  }

  // Counts a line break at `pos_` ("\r\n" is one) and moves past it. The
  // columns of a later line count from the line break itself, not from the
  // character after it: the reference reader's columns are one larger on
  // every line but the first, and the texts must match them.
  void ConsumeNewline() {
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() &&
        text_[pos_ + 1] == '\n')
      ++pos_;
    line_base_ = pos_;
    ++pos_;
    ++line_;
  }

  // Skips blanks, line breaks and comments. An unterminated block comment
  // runs to the end of the input.
  void SkipWhitespace() {
    while (!AtEnd()) {
      char c = text_[pos_];
      if (c == ' ' || c == '\t') {
        ++pos_;
      } else if (c == '\n' || c == '\r') {
        ConsumeNewline();
      } else if (c == '/' && pos_ + 1 < text_.size() &&
                 text_[pos_ + 1] == '/') {
        while (!AtEnd() && text_[pos_] != '\n' && text_[pos_] != '\r')
          ++pos_;
      } else if (c == '/' && pos_ + 1 < text_.size() &&
                 text_[pos_ + 1] == '*') {
        pos_ += 2;
        while (!AtEnd() && text_.compare(pos_, 2, "*/") != 0) {
          if (text_[pos_] == '\n' || text_[pos_] == '\r')
            ConsumeNewline();
          else
            ++pos_;
        }
        pos_ = std::min(pos_ + 2, text_.size());
      } else {
        return;
      }
    }
  }

  std::unique_ptr<Node> ParseValue(int depth) {
    switch (Peek()) {
      case '{':
        return ParseDictionary(depth + 1);
      case '[':
        return ParseList(depth + 1);
      case '"': {
        std::string text;
        if (!ParseString(&text))
          return nullptr;
        auto node = std::make_unique<Node>(VTYPE_STRING);
        node->string_value = UTF8ToUTF16(text);
        return node;
      }
      case 't':
        return ParseLiteral("true", cef_values::MakeBool(true));
      case 'f':
        return ParseLiteral("false", cef_values::MakeBool(false));
      case 'n':
        return ParseLiteral("null", std::make_unique<Node>(VTYPE_NULL));
      default:
        if (Peek() == '-' || IsDigit(Peek()))
          return ParseNumber();
        Fail(JSON_UNEXPECTED_TOKEN, pos_);
        return nullptr;
    }
  }

  std::unique_ptr<Node> ParseLiteral(const char* word,
                                     std::unique_ptr<Node> node) {
    size_t length = std::strlen(word);
    if (text_.compare(pos_, length, word) != 0) {
      Fail(JSON_SYNTAX_ERROR, pos_);
      return nullptr;
    }
    pos_ += length;
    return node;
  }

  // After an element of a list or dictionary: consumes the "," before the
  // next element, or the closing `close` (after a "," only with the
  // trailing-comma option). Sets `*closed` when the container has ended.
  bool EndElement(char close, bool* closed) {
    SkipWhitespace();
    if (Peek() == ',') {
      ++pos_;
      SkipWhitespace();
      if (Peek() != close)
        return true;
      if (!allow_trailing_commas_) {
        Fail(JSON_TRAILING_COMMA, pos_);
        return false;
      }
    } else if (Peek() != close) {
      Fail(JSON_SYNTAX_ERROR, pos_);
      return false;
    }
    ++pos_;
    *closed = true;
    return true;
  }

  // Starts a list or dictionary at its opening bracket; false when it would
  // nest too deep. Sets `*closed` when it is empty.
  bool BeginContainer(int depth, char close, bool* closed) {
    if (depth >= kMaxDepth) {
      Fail(JSON_TOO_MUCH_NESTING, pos_);
      return false;
    }
    ++pos_;
    SkipWhitespace();
    if (Peek() == close) {
      ++pos_;
      *closed = true;
    }
    return true;
  }

  std::unique_ptr<Node> ParseList(int depth) {
    bool closed = false;
    if (!BeginContainer(depth, ']', &closed))
      return nullptr;
    auto list = std::make_unique<Node>(VTYPE_LIST);
    while (!closed) {
      std::unique_ptr<Node> item = ParseValue(depth);
      if (!item)
        return nullptr;
      item->parent = list.get();
      list->list_value.push_back(std::move(item));
      if (!EndElement(']', &closed))
        return nullptr;
    }
    return list;
  }

  std::unique_ptr<Node> ParseDictionary(int depth) {
    bool closed = false;
    if (!BeginContainer(depth, '}', &closed))
      return nullptr;
    auto dict = std::make_unique<Node>(VTYPE_DICTIONARY);
    while (!closed) {
      if (Peek() != '"') {
        Fail(JSON_UNQUOTED_DICTIONARY_KEY, pos_);
        return nullptr;
      }
      std::string key;
      if (!ParseString(&key))
        return nullptr;
      SkipWhitespace();
      if (Peek() != ':') {
        Fail(JSON_SYNTAX_ERROR, pos_);
        return nullptr;
      }
      ++pos_;
      SkipWhitespace();
      std::unique_ptr<Node> value = ParseValue(depth);
      if (!value)
        return nullptr;
      value->parent = dict.get();
      // A repeated key replaces the earlier value.
      dict->dict_value[key] = std::move(value);
      if (!EndElement('}', &closed))
        return nullptr;
    }
    return dict;
  }

  // Reads exactly four hex digits at `pos_` into `unit`.
  bool ReadHex4(uint32_t* unit) {
    if (pos_ + 4 > text_.size())
      return false;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      int digit = cef_internal::HexDigitValue(text_[pos_ + i]);
      if (digit < 0)
        return false;
      value = value * 16 + digit;
    }
    pos_ += 4;
    *unit = value;
    return true;
  }

  // `pos_` is just past "\u". A high surrogate must be followed by an
  // escaped low surrogate.
  bool ReadUnicodeEscape(std::string* out) {
    uint32_t unit;
    if (!ReadHex4(&unit))
      return false;
    uint32_t code_point = unit;
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      if (unit > 0xDBFF || text_.compare(pos_, 2, "\\u") != 0)
        return false;
      pos_ += 2;
      uint32_t low;
      if (!ReadHex4(&low) || low < 0xDC00 || low > 0xDFFF)
        return false;
      code_point = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    if (!IsValidJsonCharacter(code_point))
      return false;
    AppendCodePointUTF8(code_point, out);
    return true;
  }

  bool ReadEscape(std::string* out) {
    const size_t start = pos_;
    ++pos_;  // The backslash.
    char c = Peek();
    ++pos_;
    bool ok = true;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out->push_back(c);
        break;
      case 'b':
        out->push_back('\b');
        break;
      case 'f':
        out->push_back('\f');
        break;
      case 'n':
        out->push_back('\n');
        break;
      case 'r':
        out->push_back('\r');
        break;
      case 't':
        out->push_back('\t');
        break;
      case 'v':
        out->push_back('\v');
        break;
      case 'x': {
        int high = pos_ + 2 <= text_.size()
                       ? cef_internal::HexDigitValue(text_[pos_])
                       : -1;
        int low = high >= 0 ? cef_internal::HexDigitValue(text_[pos_ + 1]) : -1;
        ok = low >= 0;
        if (ok) {
          AppendCodePointUTF8(static_cast<uint32_t>(high * 16 + low), out);
          pos_ += 2;
        }
        break;
      }
      case 'u':
        ok = ReadUnicodeEscape(out);
        break;
      default:
        ok = false;
    }
    // Reported at the character after the backslash, as the reference
    // reader does.
    if (!ok)
      Fail(JSON_INVALID_ESCAPE, start + 1);
    return ok;
  }

  // Copies one UTF-8 encoded character at `pos_`; false, with `pos_` left
  // on it, for invalid UTF-8 or a noncharacter.
  bool ReadCharacter(std::string* out) {
    size_t next = pos_;
    uint32_t c;
    if (!DecodeUTF8(reinterpret_cast<const unsigned char*>(text_.data()),
                    text_.size(), &next, &c) ||
        !IsValidJsonCharacter(c)) {
      return false;
    }
    out->append(text_, pos_, next - pos_);
    pos_ = next;
    return true;
  }

  // Reads a quoted string into `out` as UTF-8. Raw control characters are
  // accepted, as this CEF's reader did.
  bool ParseString(std::string* out) {
    ++pos_;
    while (!AtEnd()) {
      char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c == '\\') {
        if (!ReadEscape(out))
          return false;
      } else if (static_cast<unsigned char>(c) < 0x80) {
        if (c == '\n' || c == '\r') {
          // A raw line break still starts a line for the positions of
          // later errors.
          size_t before = pos_;
          ConsumeNewline();
          out->append(text_, before, pos_ - before);
          continue;
        }
        out->push_back(c);
        ++pos_;
      } else if (!ReadCharacter(out)) {
        Fail(JSON_UNSUPPORTED_ENCODING, pos_);
        return false;
      }
    }
    Fail(JSON_SYNTAX_ERROR, pos_);
    return false;
  }

  bool ReadDigits() {
    size_t start = pos_;
    while (IsDigit(Peek()))
      ++pos_;
    return pos_ > start;
  }

  // A number without "." or exponent that fits in 32 bits is an int; any
  // other is a double. A number must be followed by ",", "]", "}" or the
  // end of the input.
  std::unique_ptr<Node> ParseNumber() {
    const size_t start = pos_;
    if (Peek() == '-')
      ++pos_;
    const size_t int_start = pos_;
    bool ok =
        ReadDigits() && !(text_[int_start] == '0' && pos_ - int_start > 1);
    bool is_int = true;
    if (ok && Peek() == '.') {
      ++pos_;
      ok = ReadDigits();
      is_int = false;
    }
    if (ok && (Peek() == 'e' || Peek() == 'E')) {
      ++pos_;
      if (Peek() == '+' || Peek() == '-')
        ++pos_;
      ok = ReadDigits();
      is_int = false;
    }
    if (!ok) {
      Fail(JSON_SYNTAX_ERROR, start);
      return nullptr;
    }
    const size_t end = pos_;
    SkipWhitespace();
    char next = Peek();
    if (!AtEnd() && next != ',' && next != ']' && next != '}') {
      Fail(JSON_SYNTAX_ERROR, pos_);
      return nullptr;
    }

    const char* first = text_.data() + start;
    const char* last = text_.data() + end;
    if (is_int) {
      int value;
      auto parsed = std::from_chars(first, last, value);
      if (parsed.ec == std::errc() && parsed.ptr == last)
        return cef_values::MakeInt(value);
    }
    double value;
    auto parsed = std::from_chars(first, last, value);
    if (parsed.ec == std::errc::result_out_of_range) {
      // from_chars does not say which way; strtod does (underflow gives a
      // tiny or zero value, overflow infinity). The C locale keeps "." as
      // the decimal point whatever the process's locale.
      static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
      std::string copy(first, last);
      value = strtod_l(copy.c_str(), nullptr, c_locale);
    } else if (parsed.ec != std::errc()) {
      value = HUGE_VAL;
    }
    if (!std::isfinite(value)) {
      Fail(JSON_SYNTAX_ERROR, start);
      return nullptr;
    }
    return cef_values::MakeDouble(value);
  }

  const std::string& text_;
  const bool allow_trailing_commas_;
  size_t pos_ = 0;
  int line_ = 1;
  // Columns count from here: the start of the text (after a byte-order
  // mark), then the last line break.
  size_t line_base_ = 0;

  cef_json_parser_error_t error_ = JSON_NO_ERROR;
  int error_line_ = 0;
  size_t error_column_ = 0;
};

}  // namespace

JsonReadResult ReadJson(const std::string& utf8, int options) {
  return Reader(utf8, options).Read();
}

}  // namespace cef_internal
