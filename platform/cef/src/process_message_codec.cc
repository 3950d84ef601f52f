/*
 * Turns a process message (a name, a source URL and a list of arguments) into a flat byte string
 * and back. A message is a format byte, two length-prefixed strings and the argument list; a list
 * is a count followed by its values, and a value is a type byte followed by what that type needs.
 * Writer and Reader mirror each other case by case, so a change to one layout needs the same
 * change in the other. The reader checks the bytes left before each read, limits nesting, and
 * hands out results only when the whole input was used up.
 */
#include "src/process_message_codec.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace cef_internal {

namespace {

const uint8_t kFormat = 1;

class Writer {
 public:
  std::string& bytes() { return bytes_; }

  void Byte(uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
  void U32(uint32_t value) {
    // Least significant byte first, whatever the machine's byte order: 0x01020304 goes out as 04
    // 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
      Byte(static_cast<uint8_t>(value >> shift));
  }
  // The length goes first as 32 bits, so "abc" takes seven bytes: 03 00 00 00 and the three
  // letters.
  void Raw(const void* data, size_t size) {
    U32(static_cast<uint32_t>(size));
    bytes_.append(static_cast<const char*>(data), size);
  }
  void String(const std::string& text) { Raw(text.data(), text.size()); }

  void Value(CefRefPtr<CefValue> value) {
    const cef_value_type_t type = value ? value->GetType() : VTYPE_NULL;
    switch (type) {
      case VTYPE_BOOL:
        Byte(type);
        Byte(value->GetBool() ? 1 : 0);
        return;
      case VTYPE_INT:
        Byte(type);
        U32(static_cast<uint32_t>(value->GetInt()));
        return;
      case VTYPE_DOUBLE: {
        Byte(type);
        const double number = value->GetDouble();
        // The bits are copied, not converted, so the number comes back exactly; the low half goes
        // first, as the reader expects.
        uint64_t bits = 0;
        std::memcpy(&bits, &number, sizeof(bits));
        U32(static_cast<uint32_t>(bits));
        U32(static_cast<uint32_t>(bits >> 32));
        return;
      }
      case VTYPE_STRING:
        Byte(type);
        String(value->GetString().ToString());
        return;
      case VTYPE_BINARY: {
        Byte(type);
        CefRefPtr<CefBinaryValue> binary = value->GetBinary();
        // A missing binary is written like an empty one: length zero and no data.
        std::vector<char> data(binary ? binary->GetSize() : 0);
        if (!data.empty())
          binary->GetData(data.data(), data.size(), 0);
        Raw(data.data(), data.size());
        return;
      }
      case VTYPE_DICTIONARY: {
        Byte(type);
        CefRefPtr<CefDictionaryValue> dictionary = value->GetDictionary();
        CefDictionaryValue::KeyList keys;
        if (dictionary)
          dictionary->GetKeys(keys);
        U32(static_cast<uint32_t>(keys.size()));
        for (const CefString& key : keys) {
          String(key.ToString());
          Value(dictionary->GetValue(key));
        }
        return;
      }
      case VTYPE_LIST:
        Byte(type);
        List(value->GetList());
        return;
      // A type without a case above is written as null rather than left out, so that the count
      // ahead of a list or dictionary still matches the values that follow it.
      default:
        Byte(VTYPE_NULL);
        return;
    }
  }

  void List(CefRefPtr<CefListValue> list) {
    const size_t size = list ? list->GetSize() : 0;
    U32(static_cast<uint32_t>(size));
    for (size_t i = 0; i < size; ++i)
      Value(list->GetValue(i));
  }

 private:
  std::string bytes_;
};

// Reads forward through memory it does not own, which must outlive it. A failed read may leave
// offset_ in the middle of a value (Raw() has then already passed the length), so callers give up
// at the first failure.
class Reader {
 public:
  Reader(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(size) {}

  bool AtEnd() const { return offset_ == size_; }

  bool Byte(uint8_t* value) {
    if (size_ - offset_ < 1)
      return false;
    *value = data_[offset_++];
    return true;
  }
  bool U32(uint32_t* value) {
    // offset_ never passes size_, so the subtraction cannot wrap.
    if (size_ - offset_ < 4)
      return false;
    *value = 0;
    for (int i = 0; i < 4; ++i)
      *value |= static_cast<uint32_t>(data_[offset_ + i]) << (8 * i);
    offset_ += 4;
    return true;
  }
  // Hands back a pointer into the input, not a copy. The length is compared with what is left
  // instead of being added to offset_, as that sum could overflow where size_t has 32 bits.
  bool Raw(const uint8_t** data, uint32_t* size) {
    if (!U32(size) || size_ - offset_ < *size)
      return false;
    *data = data_ + offset_;
    offset_ += *size;
    return true;
  }
  bool String(std::string* text) {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!Raw(&data, &size))
      return false;
    text->assign(reinterpret_cast<const char*>(data), size);
    return true;
  }

  // A null return means damaged input; a null that was sent comes back as a fresh CefValue.
  // `depth` counts the containers between the argument list and this value.
  CefRefPtr<CefValue> Value(int depth) {
    uint8_t type = 0;
    if (!Byte(&type))
      return nullptr;
    CefRefPtr<CefValue> value = CefValue::Create();
    switch (type) {
      case VTYPE_NULL:
        return value;
      case VTYPE_BOOL: {
        uint8_t flag = 0;
        if (!Byte(&flag) || flag > 1)
          return nullptr;
        value->SetBool(flag == 1);
        return value;
      }
      case VTYPE_INT: {
        uint32_t bits = 0;
        if (!U32(&bits))
          return nullptr;
        value->SetInt(static_cast<int>(bits));
        return value;
      }
      case VTYPE_DOUBLE: {
        uint32_t low = 0, high = 0;
        if (!U32(&low) || !U32(&high))
          return nullptr;
        const uint64_t bits = (static_cast<uint64_t>(high) << 32) | low;
        double number = 0;
        std::memcpy(&number, &bits, sizeof(number));
        value->SetDouble(number);
        return value;
      }
      case VTYPE_STRING: {
        std::string text;
        if (!String(&text))
          return nullptr;
        value->SetString(text);
        return value;
      }
      case VTYPE_BINARY: {
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        if (!Raw(&data, &size))
          return nullptr;
        // An empty binary value cannot be made; it reads as null.
        if (size > 0)
          value->SetBinary(CefBinaryValue::Create(data, size));
        return value;
      }
      case VTYPE_DICTIONARY: {
        uint32_t count = 0;
        // Agrees with the check in List(): a dictionary is refused from kMaxMessageDepth on, and a
        // nested list is read at depth + 1 and refused above it, so both kinds nest equally deep.
        if (depth >= kMaxMessageDepth || !U32(&count))
          return nullptr;
        CefRefPtr<CefDictionaryValue> dictionary = CefDictionaryValue::Create();
        // Nothing is reserved by the count: one larger than the input holds ends at the first key
        // that cannot be read.
        for (uint32_t i = 0; i < count; ++i) {
          std::string key;
          if (!String(&key))
            return nullptr;
          CefRefPtr<CefValue> child = Value(depth + 1);
          if (!child)
            return nullptr;
          dictionary->SetValue(key, child);
        }
        value->SetDictionary(dictionary);
        return value;
      }
      case VTYPE_LIST: {
        CefRefPtr<CefListValue> list = List(depth + 1);
        if (!list)
          return nullptr;
        value->SetList(list);
        return value;
      }
      default:
        return nullptr;
    }
  }

  CefRefPtr<CefListValue> List(int depth) {
    uint32_t count = 0;
    if (depth > kMaxMessageDepth || !U32(&count))
      return nullptr;
    // Every element takes at least one byte: a count past what is left is
    // damage, not a reason to allocate.
    if (count > size_ - offset_)
      return nullptr;
    CefRefPtr<CefListValue> list = CefListValue::Create();
    for (uint32_t i = 0; i < count; ++i) {
      CefRefPtr<CefValue> child = Value(depth);
      if (!child)
        return nullptr;
      list->SetValue(i, child);
    }
    return list;
  }

 private:
  const uint8_t* const data_;
  const size_t size_;
  size_t offset_ = 0;
};

}  // namespace

std::string EncodeProcessMessage(const std::string& name,
                                 const std::string& source_url,
                                 CefRefPtr<CefListValue> arguments) {
  Writer writer;
  writer.Byte(kFormat);
  writer.String(name);
  writer.String(source_url);
  writer.List(arguments);
  return std::move(writer.bytes());
}

bool DecodeProcessMessage(const void* data,
                          size_t size,
                          std::string* name,
                          std::string* source_url,
                          CefRefPtr<CefListValue>* arguments) {
  if (!data && size > 0)
    return false;
  Reader reader(data, size);
  uint8_t format = 0;
  // Read into locals, so that the caller's outputs stay untouched when a later part turns out
  // damaged.
  std::string read_name, read_url;
  if (!reader.Byte(&format) || format != kFormat ||
      !reader.String(&read_name) || !reader.String(&read_url)) {
    return false;
  }
  CefRefPtr<CefListValue> list = reader.List(0);
  // Bytes left over after the list fail the whole message.
  if (!list || !reader.AtEnd())
    return false;
  *name = std::move(read_name);
  *source_url = std::move(read_url);
  *arguments = list;
  return true;
}

}  // namespace cef_internal
