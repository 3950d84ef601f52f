// CefDictionaryValue and CefListValue.

#include <algorithm>

#include "src/common/values_impl.h"

using cef_values::Node;
using cef_values::NodeRef;

namespace {

std::unique_ptr<Node> MakeNull() {
  return std::make_unique<Node>(VTYPE_NULL);
}

}  // namespace

// static
CefRefPtr<CefDictionaryValue> CefDictionaryValue::Create() {
  return new CefDictionaryValueImpl(
      NodeRef::Owning(std::make_unique<Node>(VTYPE_DICTIONARY), false));
}

bool CefDictionaryValueImpl::IsValid() {
  return ref_.get() != nullptr;
}

bool CefDictionaryValueImpl::IsOwned() {
  return ref_.get() && !ref_.owns();
}

bool CefDictionaryValueImpl::IsReadOnly() {
  return ref_.read_only();
}

bool CefDictionaryValueImpl::IsSame(CefRefPtr<CefDictionaryValue> that) {
  return cef_values::SameNode(ref_.get(),
                              cef_values::NodeOf<CefDictionaryValueImpl>(that));
}

bool CefDictionaryValueImpl::IsEqual(CefRefPtr<CefDictionaryValue> that) {
  return cef_values::EqualNodes(
      ref_.get(), cef_values::NodeOf<CefDictionaryValueImpl>(that));
}

CefRefPtr<CefDictionaryValue> CefDictionaryValueImpl::Copy(
    bool exclude_empty_children) {
  Node* node = ref_.get();
  if (!node)
    return nullptr;
  return new CefDictionaryValueImpl(NodeRef::Owning(
      cef_values::DeepCopy(*node, exclude_empty_children), false));
}

size_t CefDictionaryValueImpl::GetSize() {
  Node* node = ref_.get();
  return node ? node->dict_value.size() : 0;
}

bool CefDictionaryValueImpl::Clear() {
  Node* node = ref_.writable();
  if (!node)
    return false;
  node->dict_value.clear();
  return true;
}

bool CefDictionaryValueImpl::HasKey(const CefString& key) {
  return Find(key) != nullptr;
}

bool CefDictionaryValueImpl::GetKeys(KeyList& keys) {
  Node* node = ref_.get();
  if (!node)
    return false;
  for (const auto& entry : node->dict_value)
    keys.push_back(CefString(entry.first));
  return true;
}

bool CefDictionaryValueImpl::Remove(const CefString& key) {
  Node* node = ref_.writable();
  return node && node->dict_value.erase(key.ToString()) > 0;
}

CefValueType CefDictionaryValueImpl::GetType(const CefString& key) {
  return cef_values::TypeOf(Find(key));
}

CefRefPtr<CefValue> CefDictionaryValueImpl::GetValue(const CefString& key) {
  return cef_values::ValueOf(Find(key), ref_.read_only());
}

bool CefDictionaryValueImpl::GetBool(const CefString& key) {
  return cef_values::BoolOf(Find(key));
}

int CefDictionaryValueImpl::GetInt(const CefString& key) {
  return cef_values::IntOf(Find(key));
}

double CefDictionaryValueImpl::GetDouble(const CefString& key) {
  return cef_values::DoubleOf(Find(key));
}

CefString CefDictionaryValueImpl::GetString(const CefString& key) {
  return cef_values::StringOf(Find(key));
}

CefRefPtr<CefBinaryValue> CefDictionaryValueImpl::GetBinary(
    const CefString& key) {
  return cef_values::BinaryOf(Find(key), ref_.read_only());
}

CefRefPtr<CefDictionaryValue> CefDictionaryValueImpl::GetDictionary(
    const CefString& key) {
  return cef_values::DictionaryOf(Find(key), ref_.read_only());
}

CefRefPtr<CefListValue> CefDictionaryValueImpl::GetList(const CefString& key) {
  return cef_values::ListOf(Find(key), ref_.read_only());
}

bool CefDictionaryValueImpl::SetValue(const CefString& key,
                                      CefRefPtr<CefValue> value) {
  Node* node = ref_.writable();
  return node && Put(key, cef_values::TakeFrom<CefValueImpl>(value, node));
}

bool CefDictionaryValueImpl::SetNull(const CefString& key) {
  return Put(key, MakeNull());
}

bool CefDictionaryValueImpl::SetBool(const CefString& key, bool value) {
  return Put(key, cef_values::MakeBool(value));
}

bool CefDictionaryValueImpl::SetInt(const CefString& key, int value) {
  return Put(key, cef_values::MakeInt(value));
}

bool CefDictionaryValueImpl::SetDouble(const CefString& key, double value) {
  return Put(key, cef_values::MakeDouble(value));
}

bool CefDictionaryValueImpl::SetString(const CefString& key,
                                       const CefString& value) {
  return Put(key, cef_values::MakeString(value));
}

bool CefDictionaryValueImpl::SetBinary(const CefString& key,
                                       CefRefPtr<CefBinaryValue> value) {
  Node* node = ref_.writable();
  return node &&
         Put(key, cef_values::TakeFrom<CefBinaryValueImpl>(value, node));
}

bool CefDictionaryValueImpl::SetDictionary(
    const CefString& key,
    CefRefPtr<CefDictionaryValue> value) {
  Node* node = ref_.writable();
  return node &&
         Put(key, cef_values::TakeFrom<CefDictionaryValueImpl>(value, node));
}

bool CefDictionaryValueImpl::SetList(const CefString& key,
                                     CefRefPtr<CefListValue> value) {
  Node* node = ref_.writable();
  return node && Put(key, cef_values::TakeFrom<CefListValueImpl>(value, node));
}

Node* CefDictionaryValueImpl::Find(const CefString& key) {
  Node* node = ref_.get();
  if (!node)
    return nullptr;
  auto it = node->dict_value.find(key.ToString());
  return it == node->dict_value.end() ? nullptr : it->second.get();
}

bool CefDictionaryValueImpl::Put(const CefString& key,
                                 std::unique_ptr<Node> child) {
  Node* node = ref_.writable();
  if (!node || !child)
    return false;
  child->parent = node;
  // Replacing an entry destroys the old node, which invalidates the
  // references taken to it.
  node->dict_value[key.ToString()] = std::move(child);
  return true;
}

// static
CefRefPtr<CefListValue> CefListValue::Create() {
  return new CefListValueImpl(
      NodeRef::Owning(std::make_unique<Node>(VTYPE_LIST), false));
}

bool CefListValueImpl::IsValid() {
  return ref_.get() != nullptr;
}

bool CefListValueImpl::IsOwned() {
  return ref_.get() && !ref_.owns();
}

bool CefListValueImpl::IsReadOnly() {
  return ref_.read_only();
}

bool CefListValueImpl::IsSame(CefRefPtr<CefListValue> that) {
  return cef_values::SameNode(ref_.get(),
                              cef_values::NodeOf<CefListValueImpl>(that));
}

bool CefListValueImpl::IsEqual(CefRefPtr<CefListValue> that) {
  return cef_values::EqualNodes(ref_.get(),
                                cef_values::NodeOf<CefListValueImpl>(that));
}

CefRefPtr<CefListValue> CefListValueImpl::Copy() {
  Node* node = ref_.get();
  if (!node)
    return nullptr;
  return new CefListValueImpl(
      NodeRef::Owning(cef_values::DeepCopy(*node, false), false));
}

bool CefListValueImpl::SetSize(size_t size) {
  Node* node = ref_.writable();
  if (!node)
    return false;
  if (size < node->list_value.size()) {
    node->list_value.resize(size);
    return true;
  }
  while (node->list_value.size() < size) {
    node->list_value.push_back(MakeNull());
    node->list_value.back()->parent = node;
  }
  return true;
}

size_t CefListValueImpl::GetSize() {
  Node* node = ref_.get();
  return node ? node->list_value.size() : 0;
}

bool CefListValueImpl::Clear() {
  Node* node = ref_.writable();
  if (!node)
    return false;
  node->list_value.clear();
  return true;
}

bool CefListValueImpl::Remove(size_t index) {
  Node* node = ref_.writable();
  if (!node || index >= node->list_value.size())
    return false;
  node->list_value.erase(node->list_value.begin() + index);
  return true;
}

CefValueType CefListValueImpl::GetType(size_t index) {
  return cef_values::TypeOf(At(index));
}

CefRefPtr<CefValue> CefListValueImpl::GetValue(size_t index) {
  return cef_values::ValueOf(At(index), ref_.read_only());
}

bool CefListValueImpl::GetBool(size_t index) {
  return cef_values::BoolOf(At(index));
}

int CefListValueImpl::GetInt(size_t index) {
  return cef_values::IntOf(At(index));
}

double CefListValueImpl::GetDouble(size_t index) {
  return cef_values::DoubleOf(At(index));
}

CefString CefListValueImpl::GetString(size_t index) {
  return cef_values::StringOf(At(index));
}

CefRefPtr<CefBinaryValue> CefListValueImpl::GetBinary(size_t index) {
  return cef_values::BinaryOf(At(index), ref_.read_only());
}

CefRefPtr<CefDictionaryValue> CefListValueImpl::GetDictionary(size_t index) {
  return cef_values::DictionaryOf(At(index), ref_.read_only());
}

CefRefPtr<CefListValue> CefListValueImpl::GetList(size_t index) {
  return cef_values::ListOf(At(index), ref_.read_only());
}

bool CefListValueImpl::SetValue(size_t index, CefRefPtr<CefValue> value) {
  Node* node = ref_.writable();
  return node && Put(index, cef_values::TakeFrom<CefValueImpl>(value, node));
}

bool CefListValueImpl::SetNull(size_t index) {
  return Put(index, MakeNull());
}

bool CefListValueImpl::SetBool(size_t index, bool value) {
  return Put(index, cef_values::MakeBool(value));
}

bool CefListValueImpl::SetInt(size_t index, int value) {
  return Put(index, cef_values::MakeInt(value));
}

bool CefListValueImpl::SetDouble(size_t index, double value) {
  return Put(index, cef_values::MakeDouble(value));
}

bool CefListValueImpl::SetString(size_t index, const CefString& value) {
  return Put(index, cef_values::MakeString(value));
}

bool CefListValueImpl::SetBinary(size_t index,
                                 CefRefPtr<CefBinaryValue> value) {
  Node* node = ref_.writable();
  return node &&
         Put(index, cef_values::TakeFrom<CefBinaryValueImpl>(value, node));
}

bool CefListValueImpl::SetDictionary(size_t index,
                                     CefRefPtr<CefDictionaryValue> value) {
  Node* node = ref_.writable();
  return node &&
         Put(index, cef_values::TakeFrom<CefDictionaryValueImpl>(value, node));
}

bool CefListValueImpl::SetList(size_t index, CefRefPtr<CefListValue> value) {
  Node* node = ref_.writable();
  return node &&
         Put(index, cef_values::TakeFrom<CefListValueImpl>(value, node));
}

Node* CefListValueImpl::At(size_t index) {
  Node* node = ref_.get();
  if (!node || index >= node->list_value.size())
    return nullptr;
  return node->list_value[index].get();
}

bool CefListValueImpl::Put(size_t index, std::unique_ptr<Node> child) {
  Node* node = ref_.writable();
  if (!node || !child)
    return false;
  child->parent = node;
  if (index < node->list_value.size()) {
    node->list_value[index] = std::move(child);
    return true;
  }
  // Lists are mostly short and filled an element at a time: room for a few
  // at once spares the reallocations of the first ones.
  if (node->list_value.capacity() == 0)
    node->list_value.reserve(std::max<size_t>(index + 1, 8));
  while (node->list_value.size() < index) {
    node->list_value.push_back(MakeNull());
    node->list_value.back()->parent = node;
  }
  node->list_value.push_back(std::move(child));
  return true;
}
