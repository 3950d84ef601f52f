/*
 * Converts values between a page's V8 engine and CEF's own value classes, in both directions.
 * Towards CEF, a walker made for one call recurses through arrays and objects, charges values and
 * texts to the caller's budget and keeps the containers it is inside on a stack to notice cycles.
 * When the budget runs out, null references unwind the whole walk; one entry point passes that
 * null on, the other replaces it with a null value. Towards V8, a recursive switch on the type
 * does the work without a budget. The id function at the end stands apart from both.
 */
#include "shared/io/ValueConversion.h"

#include <cstdint>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_parser.h"

namespace {

// One conversion's walk: the budget it charges and the containers on the
// way from the top-level value to the one being converted.
class Converter {
 public:
  explicit Converter(ConversionBudget* budget) : budget_(budget) {}

  // Null once the budget is spent.
  CefRefPtr<CefValue> Convert(CefRefPtr<CefV8Value> value, int depth) {
    // Charged before the value is looked at, so undefined and invalid values cost one as well.
    if (!Take(1, 0))
      return nullptr;
    // A new CefValue holds null until something is set. That is a valid result, unlike the null
    // reference, which stops the walk.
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
      // For 4294967295 GetIntValue would give -1; compared as a double it exceeds 2147483647 and
      // stays a double. Negative integers pass the test and stay ints.
      if (number <= INT32_MAX)
        result->SetInt(value->GetIntValue());
      else
        result->SetDouble(number);
    } else if (value->IsDouble()) {
      result->SetDouble(value->GetDoubleValue());
    } else if (value->IsString()) {
      const CefString text = value->GetStringValue();
      // The text is charged on top of the value itself: "abc" costs one value and six bytes.
      if (!Take(0, TextBytes(text)))
        return nullptr;
      result->SetString(text);
    } else if (depth > kMaxConversionDepth || OnPath(value)) {
      // Too deep, or containing itself: null.
    } else if (value->IsArray()) {
      CefRefPtr<CefListValue> list = ConvertArray(value, depth);
      if (!list)
        return nullptr;
      result->SetList(list);
    } else if (value->IsObject()) {
      CefRefPtr<CefDictionaryValue> dictionary = ConvertObject(value, depth);
      if (!dictionary)
        return nullptr;
      result->SetDictionary(dictionary);
    }
    // Also reached with nothing set, for example by undefined or by a container at depth 65. The
    // walk then goes on with the next sibling.
    return result;
  }

 private:
  // Charges `values` and `bytes`; false (and the budget spent) when they do
  // not fit.
  bool Take(size_t values, size_t bytes) {
    // Comparing before subtracting keeps the unsigned counters from wrapping. A failure is final:
    // failed_ refuses later charges in this walk, and the emptied budget makes further conversions
    // that share it fail at their first value.
    if (failed_ || values > budget_->values || bytes > budget_->bytes) {
      failed_ = true;
      budget_->values = 0;
      budget_->bytes = 0;
      return false;
    }
    budget_->values -= values;
    budget_->bytes -= bytes;
    return true;
  }

  // Compares identity, and only with the enclosing containers: an object that appears twice side
  // by side is converted in full both times. The depth test runs first, so at most 63 entries are
  // searched.
  bool OnPath(CefRefPtr<CefV8Value> value) const {
    for (const CefRefPtr<CefV8Value>& outer : path_) {
      if (outer->IsSame(value))
        return true;
    }
    return false;
  }

  // The array's length decides the walk, holes included: a length past the
  // budget is refused before a single element is read.
  CefRefPtr<CefListValue> ConvertArray(CefRefPtr<CefV8Value> array, int depth) {
    const int length = array->GetArrayLength();
    if (length < 0 || static_cast<size_t>(length) > budget_->values) {
      // Asks for one more than is left, so that Take fails and marks the walk as failed. With
      // 100000 values, the array itself takes one, and a length of 100000 no longer fits the
      // remaining 99999.
      Take(budget_->values + 1, 0);
      return nullptr;
    }
    CefRefPtr<CefListValue> list = CefListValue::Create();
    path_.push_back(array);
    for (int i = 0; i < length; ++i) {
      CefRefPtr<CefValue> element = Convert(array->GetValue(i), depth + 1);
      // Leaves the loop rather than the method, so that path_ is popped on failure too.
      if (!element)
        break;
      list->SetValue(i, element);
    }
    path_.pop_back();
    // An empty array gives an empty list; only a failed charge gives null, and the part already
    // filled is dropped.
    return failed_ ? nullptr : list;
  }

  CefRefPtr<CefDictionaryValue> ConvertObject(CefRefPtr<CefV8Value> object,
                                              int depth) {
    std::vector<CefString> keys;
    object->GetKeys(keys);
    CefRefPtr<CefDictionaryValue> dictionary = CefDictionaryValue::Create();
    path_.push_back(object);
    bool fits = true;
    for (const CefString& key : keys) {
      CefRefPtr<CefValue> member;
      // The key is paid for before its value is read, so a key that does not fit runs no getter.
      // In {"ab": 1} the key costs four bytes and the number one value.
      if (Take(0, TextBytes(key)))
        member = Convert(object->GetValue(key), depth + 1);
      if (!member) {
        fits = false;
        break;
      }
      dictionary->SetValue(key, member);
    }
    path_.pop_back();
    return fits ? dictionary : nullptr;
  }

  // What a text costs: its UTF-16 units, two bytes each.
  static size_t TextBytes(const CefString& text) { return 2 * text.length(); }

  // Borrowed from the caller and used without a null check; it must outlive the walk.
  ConversionBudget* const budget_;
  bool failed_ = false;
  std::vector<CefRefPtr<CefV8Value>> path_;
};

}  // namespace

CefRefPtr<CefValue> ConvertV8ValueToValueWithin(CefRefPtr<CefV8Value> value,
                                                ConversionBudget* budget) {
  // Path and failure flag start fresh with each call, while the budget carries over, so several
  // values can share one limit.
  return Converter(budget).Convert(value, 1);
}

CefRefPtr<CefValue> ConvertV8ValueToValue(CefRefPtr<CefV8Value> value) {
  ConversionBudget budget;
  CefRefPtr<CefValue> result = ConvertV8ValueToValueWithin(value, &budget);
  // Callers can use the result without a check, but cannot tell a value over budget from a real
  // null.
  return result ? result : CefValue::Create();
}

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
      // A missing or empty binary skips GetData and becomes an empty string. The bytes 1, 2, 3
      // become "AQID".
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

// For browser 3 the first id is 196608 (3 times 65536) and the next 196609. One counter serves all
// browsers, and of the identifier only the low 16 bits survive the shift.
int32_t CreateUniqueId(CefRefPtr<CefBrowser> browser) {
  static uint16_t id = 0;
  // The shift is done unsigned, so it may reach the top bit; identifiers from 32768 to 65535 give
  // negative ids.
  const uint32_t high = static_cast<uint32_t>(browser->GetIdentifier()) << 16;
  return static_cast<int32_t>(high | id++);
}
