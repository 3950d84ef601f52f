/*
 * Copies values between the script engine's type and CEF's own CefValue, in both directions, by
 * walking arrays and objects recursively. Whatever has no counterpart becomes null instead of
 * failing the whole conversion. The way out of V8 is limited in depth, since script objects can
 * contain themselves. A separate helper builds integer ids from a browser's identifier and a
 * running counter.
 */
#include "shared/io/ValueConversion.h"

#include <cstdint>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_parser.h"

namespace {

// `depth` is 1 for the outermost value and grows by one per container. Scalars are tested before
// the limit, so those directly inside the deepest permitted container still arrive; an array or
// object there becomes null.
CefRefPtr<CefValue> ToValue(CefRefPtr<CefV8Value> value, int depth) {
  CefRefPtr<CefValue> result = CefValue::Create();
  if (!value || !value->IsValid())
    return result;
  if (value->IsNull()) {
    result->SetNull();
  } else if (value->IsBool()) {
    result->SetBool(value->GetBoolValue());
  } else if (value->IsInt()) {
    // Integral numbers of 2^31 to 2^32-1 pass the integer test too; as an
    // int they would arrive negative, so they travel as doubles.
    const double number = value->GetDoubleValue();
    if (number <= INT32_MAX)
      result->SetInt(value->GetIntValue());
    else
      result->SetDouble(number);
  } else if (value->IsDouble()) {
    result->SetDouble(value->GetDoubleValue());
  } else if (value->IsString()) {
    result->SetString(value->GetStringValue());
  } else if (depth > kMaxConversionDepth) {
    // Too deep (or containing itself): null.
  } else if (value->IsArray()) {
    CefRefPtr<CefListValue> list = CefListValue::Create();
    const int length = value->GetArrayLength();
    for (int i = 0; i < length; ++i)
      list->SetValue(i, ToValue(value->GetValue(i), depth + 1));
    result->SetList(list);
  } else if (value->IsObject()) {
    CefRefPtr<CefDictionaryValue> dictionary = CefDictionaryValue::Create();
    std::vector<CefString> keys;
    value->GetKeys(keys);
    for (const CefString& key : keys)
      dictionary->SetValue(key, ToValue(value->GetValue(key), depth + 1));
    result->SetDictionary(dictionary);
  }
  // A value that matched no branch, such as undefined, is still the initial null.
  return result;
}

}  // namespace

CefRefPtr<CefValue> ConvertV8ValueToValue(CefRefPtr<CefV8Value> value) {
  return ToValue(value, 1);
}

// Needs an entered V8 context, as V8 creates objects and arrays only inside one; when creation
// fails, null takes their place.
CefRefPtr<CefV8Value> ConvertValueToV8Value(CefRefPtr<CefValue> value) {
  if (!value)
    return CefV8Value::CreateNull();
  switch (value->GetType()) {
    case VTYPE_NULL:
      return CefV8Value::CreateNull();
    case VTYPE_BOOL:
      return CefV8Value::CreateBool(value->GetBool());
    case VTYPE_INT:
      return CefV8Value::CreateInt(value->GetInt());
    case VTYPE_DOUBLE:
      return CefV8Value::CreateDouble(value->GetDouble());
    case VTYPE_STRING:
      return CefV8Value::CreateString(value->GetString());
    case VTYPE_BINARY: {
      CefRefPtr<CefBinaryValue> binary = value->GetBinary();
      // A missing or empty binary leaves the vector empty, so GetData is not called and the script
      // gets an empty string. Other contents arrive as Base64 text.
      std::vector<char> bytes(binary ? binary->GetSize() : 0);
      if (!bytes.empty())
        binary->GetData(bytes.data(), bytes.size(), 0);
      return CefV8Value::CreateString(
          CefBase64Encode(bytes.data(), bytes.size()));
    }
    case VTYPE_DICTIONARY: {
      CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr);
      if (!object)
        return CefV8Value::CreateNull();
      CefRefPtr<CefDictionaryValue> dictionary = value->GetDictionary();
      CefDictionaryValue::KeyList keys;
      dictionary->GetKeys(keys);
      for (const CefString& key : keys) {
        // Scripts cannot reassign the properties set here; array elements below carry no such
        // attribute.
        object->SetValue(key, ConvertValueToV8Value(dictionary->GetValue(key)),
                         V8_PROPERTY_ATTRIBUTE_READONLY);
      }
      return object;
    }
    case VTYPE_LIST: {
      CefRefPtr<CefListValue> list = value->GetList();
      const int size = static_cast<int>(list->GetSize());
      CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(size);
      if (!array)
        return CefV8Value::CreateNull();
      for (int i = 0; i < size; ++i)
        array->SetValue(i, ConvertValueToV8Value(list->GetValue(i)));
      return array;
    }
    default:
      if (LOG_IS_ON(WARNING)) {
        LOG(WARNING) << "Attempted to convert unsupported type of CefValue to "
                        "CefV8Value - "
                     << value->GetType();
      }
      return CefV8Value::CreateNull();
  }
}

// The browser's identifier fills the upper 16 bits and a counter shared by all browsers the lower
// 16: browser 3 at count 5 gives 0x00030005. Shifting as unsigned avoids signed overflow, and
// identifiers from 32768 on give negative ids.
int32_t CreateUniqueId(CefRefPtr<CefBrowser> browser) {
  static uint16_t id = 0;
  const uint32_t high = static_cast<uint32_t>(browser->GetIdentifier()) << 16;
  return static_cast<int32_t>(high | id++);
}
