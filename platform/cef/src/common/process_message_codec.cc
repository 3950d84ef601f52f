#include "src/common/process_message_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "src/common/values_impl.h"

namespace cef_internal {

namespace {

const uint8_t kFormat = 1;

using cef_values::Node;

// A key as the containers store it: the UTF-8 of its UTF-16 form, so that
// ill-formed bytes read as U+FFFD as they would through a CefString.
std::string StoredKey(std::string key) {
  for (const char c : key) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      const std::u16string wide = UTF8ToUTF16(key);
      return UTF16ToUTF8(wide.data(), wide.size());
    }
  }
  return key;
}

// The bytes `node` takes when written, its strings taken as ASCII (a UTF-8
// string may be longer, and then grows the buffer).
size_t WrittenSize(const Node& node) {
  switch (node.type) {
    case VTYPE_BOOL:
      return 2;
    case VTYPE_INT:
      return 5;
    case VTYPE_DOUBLE:
      return 9;
    case VTYPE_STRING:
      return 5 + node.string_value.size();
    case VTYPE_BINARY:
      return 5 + node.binary_value.size();
    case VTYPE_DICTIONARY: {
      size_t size = 5;
      for (const auto& entry : node.dict_value)
        size += 4 + entry.first.size() + WrittenSize(*entry.second);
      return size;
    }
    case VTYPE_LIST: {
      size_t size = 5;
      for (const auto& item : node.list_value)
        size += WrittenSize(*item);
      return size;
    }
    default:
      return 1;
  }
}

// Writes the value trees themselves: their handles would copy every simple
// value and convert every key on the way.
class Writer {
 public:
  std::string& bytes() { return bytes_; }

  void Byte(uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
  void U32(uint32_t value) {
    const char little_endian[4] = {
        static_cast<char>(value), static_cast<char>(value >> 8),
        static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    bytes_.append(little_endian, sizeof(little_endian));
  }
  void Raw(const void* data, size_t size) {
    U32(static_cast<uint32_t>(size));
    bytes_.append(static_cast<const char*>(data), size);
  }
  void String(const std::string& text) { Raw(text.data(), text.size()); }
  // The UTF-8 of `text`; ASCII, the common case, is copied unit by unit as
  // it is checked, and anything else is written again the general way.
  void String16(const std::u16string& text) {
    const size_t at = bytes_.size();
    U32(static_cast<uint32_t>(text.size()));
    bytes_.resize(at + 4 + text.size());
    char* out = &bytes_[at + 4];
    for (const char16_t unit : text) {
      if (unit >= 0x80) {
        bytes_.resize(at);
        String(UTF16ToUTF8(text.data(), text.size()));
        return;
      }
      *out++ = static_cast<char>(unit);
    }
  }

  void Value(const Node& node) {
    switch (node.type) {
      case VTYPE_BOOL:
        Byte(node.type);
        Byte(node.bool_value ? 1 : 0);
        return;
      case VTYPE_INT:
        Byte(node.type);
        U32(static_cast<uint32_t>(node.int_value));
        return;
      case VTYPE_DOUBLE: {
        Byte(node.type);
        uint64_t bits = 0;
        std::memcpy(&bits, &node.double_value, sizeof(bits));
        U32(static_cast<uint32_t>(bits));
        U32(static_cast<uint32_t>(bits >> 32));
        return;
      }
      case VTYPE_STRING:
        Byte(node.type);
        String16(node.string_value);
        return;
      case VTYPE_BINARY:
        Byte(node.type);
        Raw(node.binary_value.data(), node.binary_value.size());
        return;
      case VTYPE_DICTIONARY:
        // Keys are stored as UTF-8 and kept in key order.
        Byte(node.type);
        U32(static_cast<uint32_t>(node.dict_value.size()));
        for (const auto& entry : node.dict_value) {
          String(entry.first);
          Value(*entry.second);
        }
        return;
      case VTYPE_LIST:
        Byte(node.type);
        List(&node);
        return;
      default:
        Byte(VTYPE_NULL);
        return;
    }
  }

  // `list` may be null (no list).
  void List(const Node* list) {
    const size_t size = list ? list->list_value.size() : 0;
    U32(static_cast<uint32_t>(size));
    for (size_t i = 0; i < size; ++i)
      Value(*list->list_value[i]);
  }

 private:
  std::string bytes_;
};

// Builds the value trees directly, each node once.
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
    if (size_ - offset_ < 4)
      return false;
    *value = 0;
    for (int i = 0; i < 4; ++i)
      *value |= static_cast<uint32_t>(data_[offset_ + i]) << (8 * i);
    offset_ += 4;
    return true;
  }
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

  std::unique_ptr<Node> Value(int depth) {
    uint8_t type = 0;
    if (!Byte(&type))
      return nullptr;
    switch (type) {
      case VTYPE_NULL:
        return std::make_unique<Node>(VTYPE_NULL);
      case VTYPE_BOOL: {
        uint8_t flag = 0;
        if (!Byte(&flag) || flag > 1)
          return nullptr;
        auto node = std::make_unique<Node>(VTYPE_BOOL);
        node->bool_value = flag == 1;
        return node;
      }
      case VTYPE_INT: {
        uint32_t bits = 0;
        if (!U32(&bits))
          return nullptr;
        auto node = std::make_unique<Node>(VTYPE_INT);
        node->int_value = static_cast<int>(bits);
        return node;
      }
      case VTYPE_DOUBLE: {
        uint32_t low = 0, high = 0;
        if (!U32(&low) || !U32(&high))
          return nullptr;
        const uint64_t bits = (static_cast<uint64_t>(high) << 32) | low;
        auto node = std::make_unique<Node>(VTYPE_DOUBLE);
        std::memcpy(&node->double_value, &bits, sizeof(bits));
        return node;
      }
      case VTYPE_STRING: {
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        if (!Raw(&data, &size))
          return nullptr;
        auto node = std::make_unique<Node>(VTYPE_STRING);
        // ASCII, the common case, is widened unit by unit.
        if (std::all_of(data, data + size, [](uint8_t c) { return c < 0x80; }))
          node->string_value.assign(data, data + size);
        else
          node->string_value = UTF8ToUTF16(
              std::string(reinterpret_cast<const char*>(data), size));
        return node;
      }
      case VTYPE_BINARY: {
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        if (!Raw(&data, &size))
          return nullptr;
        // An empty binary value cannot be made; it reads as null.
        if (size == 0)
          return std::make_unique<Node>(VTYPE_NULL);
        auto node = std::make_unique<Node>(VTYPE_BINARY);
        node->binary_value.assign(data, data + size);
        return node;
      }
      case VTYPE_DICTIONARY: {
        uint32_t count = 0;
        if (depth >= kMaxMessageDepth || !U32(&count))
          return nullptr;
        auto node = std::make_unique<Node>(VTYPE_DICTIONARY);
        for (uint32_t i = 0; i < count; ++i) {
          std::string key;
          if (!String(&key))
            return nullptr;
          std::unique_ptr<Node> child = Value(depth + 1);
          if (!child)
            return nullptr;
          child->parent = node.get();
          // A repeated key keeps its last value, as a setter would.
          node->dict_value[StoredKey(std::move(key))] = std::move(child);
        }
        return node;
      }
      case VTYPE_LIST:
        return List(depth + 1);
      default:
        return nullptr;
    }
  }

  std::unique_ptr<Node> List(int depth) {
    uint32_t count = 0;
    if (depth > kMaxMessageDepth || !U32(&count))
      return nullptr;
    // Every element takes at least one byte: a count past what is left is
    // damage, not a reason to allocate.
    if (count > size_ - offset_)
      return nullptr;
    auto node = std::make_unique<Node>(VTYPE_LIST);
    node->list_value.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      std::unique_ptr<Node> child = Value(depth);
      if (!child)
        return nullptr;
      child->parent = node.get();
      node->list_value.push_back(std::move(child));
    }
    return node;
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
  // One allocation for the whole message, unless its text is not ASCII: a
  // large message that grew step by step would copy itself a dozen times.
  const Node* list = cef_values::NodeOf<CefListValueImpl>(arguments);
  writer.bytes().reserve(1 + 4 + name.size() + 4 + source_url.size() +
                         (list ? WrittenSize(*list) - 1 : 4));
  writer.Byte(kFormat);
  writer.String(name);
  writer.String(source_url);
  writer.List(list);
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
  std::string read_name, read_url;
  if (!reader.Byte(&format) || format != kFormat ||
      !reader.String(&read_name) || !reader.String(&read_url)) {
    return false;
  }
  std::unique_ptr<Node> list = reader.List(0);
  if (!list || !reader.AtEnd())
    return false;
  *name = std::move(read_name);
  *source_url = std::move(read_url);
  *arguments =
      new CefListValueImpl(cef_values::NodeRef::Owning(std::move(list), false));
  return true;
}

}  // namespace cef_internal
