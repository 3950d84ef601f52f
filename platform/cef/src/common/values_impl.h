// The implementations behind include/cef_values.h. Each handle wraps a
// NodeRef (see values_node.h); handles taken from a read-only value are
// read-only themselves.

#ifndef CEF_SRC_COMMON_VALUES_IMPL_H_
#define CEF_SRC_COMMON_VALUES_IMPL_H_

#include "include/cef_values.h"
#include "src/common/values_node.h"

namespace cef_values {

// Typed reads of a possibly missing node, with the fallbacks of the API.
cef_value_type_t TypeOf(const Node* node);
bool BoolOf(const Node* node);
int IntOf(const Node* node);
double DoubleOf(const Node* node);
CefString StringOf(const Node* node);
// References for binaries and containers, copies for the rest, null when
// `node` is missing.
CefRefPtr<CefValue> ValueOf(Node* node, bool read_only);
CefRefPtr<CefBinaryValue> BinaryOf(Node* node, bool read_only);
CefRefPtr<CefDictionaryValue> DictionaryOf(Node* node, bool read_only);
CefRefPtr<CefListValue> ListOf(Node* node, bool read_only);

// New root nodes of the simple types.
std::unique_ptr<Node> MakeBool(bool value);
std::unique_ptr<Node> MakeInt(int value);
std::unique_ptr<Node> MakeDouble(double value);
std::unique_ptr<Node> MakeString(const CefString& value);

}  // namespace cef_values

class CefValueImpl : public CefValue {
 public:
  explicit CefValueImpl(cef_values::NodeRef ref) : ref_(std::move(ref)) {}
  cef_values::NodeRef& ref() { return ref_; }

  // CefValue methods:
  bool IsValid() override;
  bool IsOwned() override;
  bool IsReadOnly() override;
  bool IsSame(CefRefPtr<CefValue> that) override;
  bool IsEqual(CefRefPtr<CefValue> that) override;
  CefRefPtr<CefValue> Copy() override;
  CefValueType GetType() override;
  bool GetBool() override;
  int GetInt() override;
  double GetDouble() override;
  CefString GetString() override;
  CefRefPtr<CefBinaryValue> GetBinary() override;
  CefRefPtr<CefDictionaryValue> GetDictionary() override;
  CefRefPtr<CefListValue> GetList() override;
  bool SetNull() override;
  bool SetBool(bool value) override;
  bool SetInt(int value) override;
  bool SetDouble(double value) override;
  bool SetString(const CefString& value) override;
  bool SetBinary(CefRefPtr<CefBinaryValue> value) override;
  bool SetDictionary(CefRefPtr<CefDictionaryValue> value) override;
  bool SetList(CefRefPtr<CefListValue> value) override;

 private:
  // Replaces the whole value with `node`; false when nothing changed.
  bool Replace(std::unique_ptr<cef_values::Node> node);

  cef_values::NodeRef ref_;
  IMPLEMENT_REFCOUNTING(CefValueImpl);
};

class CefBinaryValueImpl : public CefBinaryValue {
 public:
  explicit CefBinaryValueImpl(cef_values::NodeRef ref) : ref_(std::move(ref)) {}
  cef_values::NodeRef& ref() { return ref_; }

  // CefBinaryValue methods:
  bool IsValid() override;
  bool IsOwned() override;
  bool IsSame(CefRefPtr<CefBinaryValue> that) override;
  bool IsEqual(CefRefPtr<CefBinaryValue> that) override;
  CefRefPtr<CefBinaryValue> Copy() override;
  size_t GetSize() override;
  size_t GetData(void* buffer, size_t buffer_size, size_t data_offset) override;

 private:
  cef_values::NodeRef ref_;
  IMPLEMENT_REFCOUNTING(CefBinaryValueImpl);
};

class CefDictionaryValueImpl : public CefDictionaryValue {
 public:
  explicit CefDictionaryValueImpl(cef_values::NodeRef ref)
      : ref_(std::move(ref)) {}
  cef_values::NodeRef& ref() { return ref_; }

  // CefDictionaryValue methods:
  bool IsValid() override;
  bool IsOwned() override;
  bool IsReadOnly() override;
  bool IsSame(CefRefPtr<CefDictionaryValue> that) override;
  bool IsEqual(CefRefPtr<CefDictionaryValue> that) override;
  CefRefPtr<CefDictionaryValue> Copy(bool exclude_empty_children) override;
  size_t GetSize() override;
  bool Clear() override;
  bool HasKey(const CefString& key) override;
  bool GetKeys(KeyList& keys) override;
  bool Remove(const CefString& key) override;
  CefValueType GetType(const CefString& key) override;
  CefRefPtr<CefValue> GetValue(const CefString& key) override;
  bool GetBool(const CefString& key) override;
  int GetInt(const CefString& key) override;
  double GetDouble(const CefString& key) override;
  CefString GetString(const CefString& key) override;
  CefRefPtr<CefBinaryValue> GetBinary(const CefString& key) override;
  CefRefPtr<CefDictionaryValue> GetDictionary(const CefString& key) override;
  CefRefPtr<CefListValue> GetList(const CefString& key) override;
  bool SetValue(const CefString& key, CefRefPtr<CefValue> value) override;
  bool SetNull(const CefString& key) override;
  bool SetBool(const CefString& key, bool value) override;
  bool SetInt(const CefString& key, int value) override;
  bool SetDouble(const CefString& key, double value) override;
  bool SetString(const CefString& key, const CefString& value) override;
  bool SetBinary(const CefString& key,
                 CefRefPtr<CefBinaryValue> value) override;
  bool SetDictionary(const CefString& key,
                     CefRefPtr<CefDictionaryValue> value) override;
  bool SetList(const CefString& key, CefRefPtr<CefListValue> value) override;

 private:
  cef_values::Node* Find(const CefString& key);
  // Stores `child` under `key`; false (and nothing changed) when the
  // dictionary is read-only or invalid or `child` is null.
  bool Put(const CefString& key, std::unique_ptr<cef_values::Node> child);

  cef_values::NodeRef ref_;
  IMPLEMENT_REFCOUNTING(CefDictionaryValueImpl);
};

class CefListValueImpl : public CefListValue {
 public:
  explicit CefListValueImpl(cef_values::NodeRef ref) : ref_(std::move(ref)) {}
  cef_values::NodeRef& ref() { return ref_; }

  // CefListValue methods:
  bool IsValid() override;
  bool IsOwned() override;
  bool IsReadOnly() override;
  bool IsSame(CefRefPtr<CefListValue> that) override;
  bool IsEqual(CefRefPtr<CefListValue> that) override;
  CefRefPtr<CefListValue> Copy() override;
  bool SetSize(size_t size) override;
  size_t GetSize() override;
  bool Clear() override;
  bool Remove(size_t index) override;
  CefValueType GetType(size_t index) override;
  CefRefPtr<CefValue> GetValue(size_t index) override;
  bool GetBool(size_t index) override;
  int GetInt(size_t index) override;
  double GetDouble(size_t index) override;
  CefString GetString(size_t index) override;
  CefRefPtr<CefBinaryValue> GetBinary(size_t index) override;
  CefRefPtr<CefDictionaryValue> GetDictionary(size_t index) override;
  CefRefPtr<CefListValue> GetList(size_t index) override;
  bool SetValue(size_t index, CefRefPtr<CefValue> value) override;
  bool SetNull(size_t index) override;
  bool SetBool(size_t index, bool value) override;
  bool SetInt(size_t index, int value) override;
  bool SetDouble(size_t index, double value) override;
  bool SetString(size_t index, const CefString& value) override;
  bool SetBinary(size_t index, CefRefPtr<CefBinaryValue> value) override;
  bool SetDictionary(size_t index,
                     CefRefPtr<CefDictionaryValue> value) override;
  bool SetList(size_t index, CefRefPtr<CefListValue> value) override;

 private:
  cef_values::Node* At(size_t index);
  // Stores `child` at `index`, padding with nulls; false (and nothing
  // changed) when the list is read-only or invalid or `child` is null.
  bool Put(size_t index, std::unique_ptr<cef_values::Node> child);

  cef_values::NodeRef ref_;
  IMPLEMENT_REFCOUNTING(CefListValueImpl);
};

namespace cef_values {

// The node behind a handle of one of the classes above; null when empty.
template <class Impl, class Interface>
Node* NodeOf(const CefRefPtr<Interface>& handle) {
  return handle ? static_cast<Impl*>(handle.get())->ref().get() : nullptr;
}

// The node to insert for a handle (see TakeOrCopy); null for an empty or
// invalid handle.
template <class Impl, class Interface>
std::unique_ptr<Node> TakeFrom(const CefRefPtr<Interface>& handle,
                               const Node* target) {
  if (!handle)
    return nullptr;
  return TakeOrCopy(static_cast<Impl*>(handle.get())->ref(), target);
}

inline bool SameNode(const Node* a, const Node* b) {
  return a && a == b;
}

inline bool EqualNodes(const Node* a, const Node* b) {
  return a && b && DeepEqual(*a, *b);
}

}  // namespace cef_values

#endif  // CEF_SRC_COMMON_VALUES_IMPL_H_
