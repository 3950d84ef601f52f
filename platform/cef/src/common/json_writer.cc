#include "src/common/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "include/internal/cef_string.h"
#include "include/internal/cef_types.h"
#include "src/base/unicode.h"
#include "src/common/values_node.h"

using cef_values::Node;

namespace cef_internal {

namespace {

constexpr char kIndent[] = "   ";

class Writer {
 public:
  Writer(int options, std::string* out)
      : omit_binary_(options & JSON_WRITER_OMIT_BINARY_VALUES),
        omit_double_type_(options & JSON_WRITER_OMIT_DOUBLE_TYPE_PRESERVATION),
        pretty_(options & JSON_WRITER_PRETTY_PRINT),
        out_(out) {}

  bool Write(const Node& node) {
    bool ok = WriteNode(node, 0);
    if (pretty_)
      out_->push_back('\n');
    return ok;
  }

 private:
  void Indent(size_t depth) {
    for (size_t i = 0; i < depth; ++i)
      out_->append(kIndent);
  }

  void WriteDouble(double value) {
    if (!std::isfinite(value)) {
      out_->append("null");
    } else if (omit_double_type_ && value >= -9223372036854775808.0 &&
               value < 9223372036854775808.0 && std::floor(value) == value) {
      out_->append(std::to_string(static_cast<int64_t>(value)));
    } else {
      out_->append(FormatJsonDouble(value));
    }
  }

  // Lists stay on one line, so a list does not deepen the indentation of a
  // dictionary inside it.
  bool WriteNode(const Node& node, size_t depth) {
    switch (node.type) {
      case VTYPE_INVALID:
      case VTYPE_NULL:
        out_->append("null");
        return true;
      case VTYPE_BOOL:
        out_->append(node.bool_value ? "true" : "false");
        return true;
      case VTYPE_INT:
        out_->append(std::to_string(node.int_value));
        return true;
      case VTYPE_DOUBLE:
        WriteDouble(node.double_value);
        return true;
      case VTYPE_STRING:
        AppendJsonString(node.string_value, out_);
        return true;
      case VTYPE_BINARY:
        return omit_binary_;
      case VTYPE_LIST:
        return WriteList(node, depth);
      case VTYPE_DICTIONARY:
        return WriteDictionary(node, depth);
    }
    return false;
  }

  bool WriteList(const Node& node, size_t depth) {
    bool ok = true;
    bool first = true;
    out_->append(pretty_ ? "[ " : "[");
    for (const auto& item : node.list_value) {
      if (omit_binary_ && item->type == VTYPE_BINARY)
        continue;
      if (!first)
        out_->append(pretty_ ? ", " : ",");
      ok = WriteNode(*item, depth) && ok;
      first = false;
    }
    out_->append(pretty_ ? " ]" : "]");
    return ok;
  }

  bool WriteDictionary(const Node& node, size_t depth) {
    bool ok = true;
    bool first = true;
    out_->push_back('{');
    if (pretty_)
      out_->push_back('\n');
    for (const auto& entry : node.dict_value) {
      if (omit_binary_ && entry.second->type == VTYPE_BINARY)
        continue;
      if (!first)
        out_->append(pretty_ ? ",\n" : ",");
      if (pretty_)
        Indent(depth + 1);
      AppendJsonString(UTF8ToUTF16(entry.first), out_);
      out_->append(pretty_ ? ": " : ":");
      ok = WriteNode(*entry.second, depth + 1) && ok;
      first = false;
    }
    if (pretty_) {
      out_->push_back('\n');
      Indent(depth);
    }
    out_->push_back('}');
    return ok;
  }

  const bool omit_binary_;
  const bool omit_double_type_;
  const bool pretty_;
  std::string* out_;
};

}  // namespace

std::string FormatJsonDouble(double value) {
  // The shortest round-trip digits, as "d.ddde±X".
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value,
                              std::chars_format::scientific);
  std::string scientific(buffer, result.ptr);

  std::string out;
  size_t i = 0;
  if (scientific[0] == '-') {
    out.push_back('-');
    i = 1;
  }
  size_t e = scientific.find('e');
  std::string digits;
  for (size_t k = i; k < e; ++k) {
    if (scientific[k] != '.')
      digits.push_back(scientific[k]);
  }
  const int exponent = std::atoi(scientific.c_str() + e + 1);
  // Where the decimal point goes, counted from the first digit.
  const int point = exponent + 1;
  const int count = static_cast<int>(digits.size());

  if (point <= -4 || point > count + 5) {
    out.push_back(digits[0]);
    if (count > 1) {
      out.push_back('.');
      out.append(digits, 1, std::string::npos);
    }
    char exp_text[16];
    std::snprintf(exp_text, sizeof(exp_text), "e%c%02d",
                  exponent < 0 ? '-' : '+', std::abs(exponent));
    out.append(exp_text);
    return out;
  }
  if (point <= 0) {
    out.append("0.");
    out.append(static_cast<size_t>(-point), '0');
    out.append(digits);
    return out;
  }
  if (point >= count) {
    out.append(digits);
    out.append(static_cast<size_t>(point - count), '0');
    out.append(".0");
    return out;
  }
  out.append(digits, 0, point);
  out.push_back('.');
  out.append(digits, point, std::string::npos);
  return out;
}

void AppendJsonString(const std::u16string& text, std::string* out) {
  out->push_back('"');
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (!IsValidJsonCharacter(c))
      c = 0xFFFD;
    switch (c) {
      case '\b':
        out->append("\\b");
        break;
      case '\f':
        out->append("\\f");
        break;
      case '\n':
        out->append("\\n");
        break;
      case '\r':
        out->append("\\r");
        break;
      case '\t':
        out->append("\\t");
        break;
      case '\\':
        out->append("\\\\");
        break;
      case '"':
        out->append("\\\"");
        break;
      // "<" is escaped so that the text can sit inside a script element.
      case '<':
        out->append("\\u003C");
        break;
      // Line and paragraph separators end a line in JavaScript.
      case 0x2028:
        out->append("\\u2028");
        break;
      case 0x2029:
        out->append("\\u2029");
        break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof(escaped), "\\u%04X", c);
          out->append(escaped);
        } else {
          AppendCodePointUTF8(c, out);
        }
    }
  }
  out->push_back('"');
}

bool WriteJson(const Node& node, int options, std::string* out) {
  return Writer(options, out).Write(node);
}

}  // namespace cef_internal
