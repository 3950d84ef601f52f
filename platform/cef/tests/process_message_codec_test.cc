// The bytes process messages travel as: every value type survives, and
// damaged bytes are refused rather than read past their end.

#include "src/common/process_message_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "include/cef_parser.h"

namespace {

using cef_internal::DecodeProcessMessage;
using cef_internal::EncodeProcessMessage;
using cef_internal::UTF8ToUTF16;

// Builds a list whose index picks the type, from null at 0 to an empty list at 7. The tests below
// refer to the double at 3 and the string at 4 by index, so new elements belong at the end.
CefRefPtr<CefListValue> EveryType() {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  list->SetNull(0);
  list->SetBool(1, true);
  // The smallest int, written as a subtraction because 2147483648 doesn't fit in an int before the
  // minus applies.
  list->SetInt(2, -2147483647 - 1);
  list->SetDouble(3, -0.0);
  // The explicit length of 4 keeps the NUL and the two bytes of the accented letter after it.
  list->SetString(4, std::string("a\0\xc3\xa9", 4));
  const unsigned char bytes[] = {0, 1, 255};
  list->SetBinary(5, CefBinaryValue::Create(bytes, sizeof(bytes)));
  CefRefPtr<CefDictionaryValue> dictionary = CefDictionaryValue::Create();
  // The dot must stay part of the key and not be taken as a path into nested dictionaries.
  dictionary->SetString("with.dot", "x");
  CefRefPtr<CefListValue> inner = CefListValue::Create();
  // A whole number too large for a 32-bit int, which must still arrive as a double.
  inner->SetDouble(0, 4294967295.0);
  dictionary->SetList("list", inner);
  list->SetDictionary(6, dictionary);
  list->SetList(7, CefListValue::Create());
  return list;
}

TEST(ProcessMessageCodec, EveryValueTypeSurvives) {
  CefRefPtr<CefListValue> sent = EveryType();
  const std::string bytes =
      EncodeProcessMessage("name", "orvanti://launcher/x.html", sent);
  std::string name, url;
  CefRefPtr<CefListValue> received;
  ASSERT_TRUE(
      DecodeProcessMessage(bytes.data(), bytes.size(), &name, &url, &received));
  EXPECT_EQ("name", name);
  EXPECT_EQ("orvanti://launcher/x.html", url);
  ASSERT_EQ(sent->GetSize(), received->GetSize());
  // Comparing types one by one names the index that differs; IsEqual below only says that
  // something does.
  for (size_t i = 0; i < sent->GetSize(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sent->GetType(i), received->GetType(i));
  }
  EXPECT_TRUE(received->IsEqual(sent));
  // -0.0 equals 0.0 in a comparison, so the sign bit has to be looked at.
  EXPECT_TRUE(std::signbit(received->GetDouble(3)));
  // A string cut at its NUL would have a size of 1.
  EXPECT_EQ(4u, received->GetString(4).ToString().size());
  EXPECT_FALSE(received->IsReadOnly());
}

// A string travels as its UTF-8 bytes, whichever path writes and reads it:
// plain ASCII, the common case, or anything else.
TEST(ProcessMessageCodec, StringsTravelAsTheirUtf8) {
  struct Case {
    const char* what;
    std::u16string text;
    std::string utf8;  // what travels, and what reads back as UTF-8
  };
  // Strings with NULs carry an explicit length. The two-byte literals are split because `c`, `a`
  // and `f` are hex digits and would otherwise join the escape before them.
  const Case cases[] = {
      {"empty", u"", ""},
      {"ASCII", u"[12:00:00] [main/INFO]: Done",
       "[12:00:00] [main/INFO]: Done"},
      {"embedded NULs", std::u16string(u"a\0b\0", 4), std::string("a\0b\0", 4)},
      {"the last ASCII unit", u"\x7f", "\x7f"},
      {"two-byte",
       u"\x80"
       u"caf\xe9",
       "\xc2\x80"
       "caf\xc3\xa9"},
      {"three-byte after ASCII", u"ok \x20ac", "ok \xe2\x82\xac"},
      {"a surrogate pair", u"\xd83d\xde00!", "\xf0\x9f\x98\x80!"},
      {"a lone surrogate reads as U+FFFD", std::u16string(1, 0xd800),
       "\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CefRefPtr<CefListValue> list = CefListValue::Create();
    list->SetString(0, c.text);
    const std::string bytes = EncodeProcessMessage("n", "", list);
    // The end of the encoding: an element count of 1 in four little-endian bytes, the type byte,
    // the text's length in four bytes, then the text. Only the low length byte is filled in, so a
    // case must stay under 256 bytes. For "two-byte" it is 7: two for U+0080, three for `caf` and
    // two for the accented letter.
    const std::string expected_tail =
        std::string("\x01\0\0\0", 4) + static_cast<char>(VTYPE_STRING) +
        std::string(1, static_cast<char>(c.utf8.size())) +
        std::string(3, '\0') + c.utf8;
    ASSERT_GE(bytes.size(), expected_tail.size());
    EXPECT_EQ(expected_tail, bytes.substr(bytes.size() - expected_tail.size()));
    std::string name, url;
    CefRefPtr<CefListValue> received;
    ASSERT_TRUE(DecodeProcessMessage(bytes.data(), bytes.size(), &name, &url,
                                     &received));
    EXPECT_EQ(c.utf8, received->GetString(0).ToString());
    // Compared with the UTF-8 column rather than `text`, since a lone surrogate comes back as
    // U+FFFD and not as the unit that was sent.
    EXPECT_EQ(UTF8ToUTF16(c.utf8), received->GetString(0).ToString16());
  }
}

TEST(ProcessMessageCodec, AnEmptyListAndNoListAreTheSame) {
  for (const CefRefPtr<CefListValue>& list :
       {CefRefPtr<CefListValue>(), CefListValue::Create()}) {
    const std::string bytes = EncodeProcessMessage("", "", list);
    std::string name = "x", url = "y";
    CefRefPtr<CefListValue> received;
    ASSERT_TRUE(DecodeProcessMessage(bytes.data(), bytes.size(), &name, &url,
                                     &received));
    EXPECT_EQ("", name);
    EXPECT_EQ(0u, received->GetSize());
  }
}

TEST(ProcessMessageCodec, DamagedBytesAreRefused) {
  const std::string good = EncodeProcessMessage("name", "", EveryType());
  std::string name, url;
  CefRefPtr<CefListValue> received;
  // Tries each shorter length, from no bytes to one byte missing, so the cut falls inside every
  // field of every value type.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(
        DecodeProcessMessage(good.data(), cut, &name, &url, &received));
  }
  // The decoder must use up the input exactly, so one byte left over is refused as well.
  const std::string trailing = good + "x";
  EXPECT_FALSE(DecodeProcessMessage(trailing.data(), trailing.size(), &name,
                                    &url, &received));
  std::string unknown_format = good;
  unknown_format[0] = 9;
  EXPECT_FALSE(DecodeProcessMessage(
      unknown_format.data(), unknown_format.size(), &name, &url, &received));
  // One null element whose type byte is changed to an unknown type.
  std::string one_null = EncodeProcessMessage("", "", [] {
    CefRefPtr<CefListValue> list = CefListValue::Create();
    list->SetNull(0);
    return list;
  }());
  // A null has no data after its type byte, which makes that byte the last one.
  one_null.back() = 42;
  EXPECT_FALSE(DecodeProcessMessage(one_null.data(), one_null.size(), &name,
                                    &url, &received));
  // A count far beyond the bytes that follow.
  std::string huge_count = EncodeProcessMessage("", "", nullptr);
  // With an empty list the count is the last four bytes. These read as 2147483647 in little-endian
  // order, so the count can't be believed before it is held against the bytes that remain.
  huge_count.replace(huge_count.size() - 4, 4, "\xff\xff\xff\x7f");
  EXPECT_FALSE(DecodeProcessMessage(huge_count.data(), huge_count.size(), &name,
                                    &url, &received));
  // The same pointer went through all the refusals above, so none of them handed out a partly read
  // list.
  EXPECT_FALSE(received);
}

// Bytes a sender could write but the containers never hold read as the
// containers' setters would have stored them.
TEST(ProcessMessageCodec, KeysAndStringsReadAsTheSettersStoreThem) {
  // Encoded with same-length stand-ins, which are then replaced.
  auto encoded = [](std::initializer_list<std::pair<std::string, std::string>>
                        replacements) {
    CefRefPtr<CefDictionaryValue> dictionary = CefDictionaryValue::Create();
    dictionary->SetInt("a", 1);
    dictionary->SetInt("b", 2);
    dictionary->SetString("K-", "V-");
    CefRefPtr<CefListValue> list = CefListValue::Create();
    list->SetDictionary(0, dictionary);
    std::string bytes = EncodeProcessMessage("", "", list);
    for (const auto& replacement : replacements) {
      // Only the first match is replaced, so a pattern must pick out the intended place by itself.
      // Replacements keep the length, otherwise the length fields in front of them would no longer
      // fit.
      const size_t at = bytes.find(replacement.first);
      EXPECT_NE(std::string::npos, at) << replacement.first;
      bytes.replace(at, replacement.first.size(), replacement.second);
    }
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> keys;  // UTF-8, in order
    std::string string_key;
    std::string string_value;
    int a;
  };
  // The last case turns the key `b` into a second `a`, and its pattern includes the four length
  // bytes so that it matches the key. The decoder then meets `a` with 1 and again with 2, and 2
  // stays. The bytes 0xFF and a lone 0xC3 aren't valid UTF-8, and each becomes U+FFFD.
  const Case cases[] = {
      {"as sent", encoded({}), {"K-", "a", "b"}, "K-", "V-", 1},
      {"an ill-formed key and value",
       encoded({{"K-", "K\xff"}, {"V-", "V\xc3"}}),
       {"K\xef\xbf\xbd", "a", "b"},
       "K\xef\xbf\xbd",
       "V\xef\xbf\xbd",
       1},
      {"a repeated key keeps its last value",
       encoded(
           {{std::string("\x01\0\0\0b", 5), std::string("\x01\0\0\0a", 5)}}),
       {"K-", "a"},
       "K-",
       "V-",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name, url;
    CefRefPtr<CefListValue> received;
    ASSERT_TRUE(DecodeProcessMessage(c.bytes.data(), c.bytes.size(), &name,
                                     &url, &received));
    CefRefPtr<CefDictionaryValue> dictionary = received->GetDictionary(0);
    ASSERT_TRUE(dictionary);
    CefDictionaryValue::KeyList keys;
    dictionary->GetKeys(keys);
    std::vector<std::string> utf8;
    for (const CefString& key : keys)
      utf8.push_back(key.ToString());
    EXPECT_EQ(c.keys, utf8);
    EXPECT_EQ(c.string_value, dictionary->GetString(c.string_key).ToString());
    EXPECT_EQ(c.a, dictionary->GetInt("a"));
    // What was read is sent on as it reads.
    const std::string again = EncodeProcessMessage("", "", received);
    CefRefPtr<CefListValue> twice;
    ASSERT_TRUE(
        DecodeProcessMessage(again.data(), again.size(), &name, &url, &twice));
    // Replacing bad bytes and merging keys happens once; a second trip changes nothing more.
    EXPECT_TRUE(twice->IsEqual(received));
  }
}

TEST(ProcessMessageCodec, NestingIsBounded) {
  // Wraps an empty list `depth` times, which makes depth + 1 lists counting the innermost. The
  // first call below therefore gives exactly kMaxMessageDepth lists, which must pass, and the
  // second gives two more than that.
  auto nested = [](int depth) {
    CefRefPtr<CefListValue> list = CefListValue::Create();
    for (int i = 0; i < depth; ++i) {
      CefRefPtr<CefListValue> outer = CefListValue::Create();
      outer->SetList(0, list);
      list = outer;
    }
    return list;
  };
  std::string name, url;
  CefRefPtr<CefListValue> received;
  const std::string fits =
      EncodeProcessMessage("", "", nested(cef_internal::kMaxMessageDepth - 1));
  EXPECT_TRUE(
      DecodeProcessMessage(fits.data(), fits.size(), &name, &url, &received));
  const std::string deep =
      EncodeProcessMessage("", "", nested(cef_internal::kMaxMessageDepth + 1));
  EXPECT_FALSE(
      DecodeProcessMessage(deep.data(), deep.size(), &name, &url, &received));
}

}  // namespace
