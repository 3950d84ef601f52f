// CefValue and CefBinaryValue, and the helpers shared with the containers.

#include "src/common/values_impl.h"

#include <algorithm>
#include <cstring>

using cef_values::Node;
using cef_values::NodeRef;

namespace cef_values {

cef_value_type_t TypeOf(const Node* node) {
  return node ? node->type : VTYPE_INVALID;
}

bool BoolOf(const Node* node) {
  return node && node->type == VTYPE_BOOL && node->bool_value;
}

int IntOf(const Node* node) {
  return node && node->type == VTYPE_INT ? node->int_value : 0;
}

double DoubleOf(const Node* node) {
  return node && node->type == VTYPE_DOUBLE ? node->double_value : 0.0;
}

CefString StringOf(const Node* node) {
  if (node && node->type == VTYPE_STRING)
    return CefString(node->string_value);
  return CefString();
}

CefRefPtr<CefValue> ValueOf(Node* node, bool read_only) {
  if (!node)
    return nullptr;
  if (IsReferenceType(node->type))
    return new CefValueImpl(NodeRef::Borrowing(node, read_only));
  return new CefValueImpl(NodeRef::Owning(DeepCopy(*node, false), read_only));
}

CefRefPtr<CefBinaryValue> BinaryOf(Node* node, bool read_only) {
  if (!node || node->type != VTYPE_BINARY)
    return nullptr;
  return new CefBinaryValueImpl(NodeRef::Borrowing(node, read_only));
}

CefRefPtr<CefDictionaryValue> DictionaryOf(Node* node, bool read_only) {
  if (!node || node->type != VTYPE_DICTIONARY)
    return nullptr;
  return new CefDictionaryValueImpl(NodeRef::Borrowing(node, read_only));
}

CefRefPtr<CefListValue> ListOf(Node* node, bool read_only) {
  if (!node || node->type != VTYPE_LIST)
    return nullptr;
  return new CefListValueImpl(NodeRef::Borrowing(node, read_only));
}

std::unique_ptr<Node> MakeBool(bool value) {
  auto node = std::make_unique<Node>(VTYPE_BOOL);
  node->bool_value = value;
  return node;
}

std::unique_ptr<Node> MakeInt(int value) {
  auto node = std::make_unique<Node>(VTYPE_INT);
  node->int_value = value;
  return node;
}

std::unique_ptr<Node> MakeDouble(double value) {
  auto node = std::make_unique<Node>(VTYPE_DOUBLE);
  node->double_value = value;
  return node;
}

std::unique_ptr<Node> MakeString(const CefString& value) {
  auto node = std::make_unique<Node>(VTYPE_STRING);
  node->string_value.assign(value.c_str(), value.length());
  return node;
}

}  // namespace cef_values

// static
CefRefPtr<CefValue> CefValue::Create() {
  return new CefValueImpl(
      NodeRef::Owning(std::make_unique<Node>(VTYPE_NULL), false));
}

bool CefValueImpl::IsValid() {
  return ref_.get() != nullptr;
}

bool CefValueImpl::IsOwned() {
  return ref_.get() && !ref_.owns();
}

bool CefValueImpl::IsReadOnly() {
  return ref_.read_only();
}

bool CefValueImpl::IsSame(CefRefPtr<CefValue> that) {
  return cef_values::SameNode(ref_.get(),
                              cef_values::NodeOf<CefValueImpl>(that));
}

bool CefValueImpl::IsEqual(CefRefPtr<CefValue> that) {
  return cef_values::EqualNodes(ref_.get(),
                                cef_values::NodeOf<CefValueImpl>(that));
}

CefRefPtr<CefValue> CefValueImpl::Copy() {
  Node* node = ref_.get();
  if (!node)
    return nullptr;
  return new CefValueImpl(
      NodeRef::Owning(cef_values::DeepCopy(*node, false), false));
}

CefValueType CefValueImpl::GetType() {
  return cef_values::TypeOf(ref_.get());
}

bool CefValueImpl::GetBool() {
  return cef_values::BoolOf(ref_.get());
}

int CefValueImpl::GetInt() {
  return cef_values::IntOf(ref_.get());
}

double CefValueImpl::GetDouble() {
  return cef_values::DoubleOf(ref_.get());
}

CefString CefValueImpl::GetString() {
  return cef_values::StringOf(ref_.get());
}

CefRefPtr<CefBinaryValue> CefValueImpl::GetBinary() {
  return cef_values::BinaryOf(ref_.get(), ref_.read_only());
}

CefRefPtr<CefDictionaryValue> CefValueImpl::GetDictionary() {
  return cef_values::DictionaryOf(ref_.get(), ref_.read_only());
}

CefRefPtr<CefListValue> CefValueImpl::GetList() {
  return cef_values::ListOf(ref_.get(), ref_.read_only());
}

bool CefValueImpl::Replace(std::unique_ptr<Node> node) {
  if (!node || !ref_.writable())
    return false;
  // A value that referred into a container lets go of it; the container
  // keeps its entry.
  ref_ = NodeRef::Owning(std::move(node), false);
  return true;
}

bool CefValueImpl::SetNull() {
  return ref_.writable() && Replace(std::make_unique<Node>(VTYPE_NULL));
}

bool CefValueImpl::SetBool(bool value) {
  return ref_.writable() && Replace(cef_values::MakeBool(value));
}

bool CefValueImpl::SetInt(int value) {
  return ref_.writable() && Replace(cef_values::MakeInt(value));
}

bool CefValueImpl::SetDouble(double value) {
  return ref_.writable() && Replace(cef_values::MakeDouble(value));
}

bool CefValueImpl::SetString(const CefString& value) {
  return ref_.writable() && Replace(cef_values::MakeString(value));
}

bool CefValueImpl::SetBinary(CefRefPtr<CefBinaryValue> value) {
  return ref_.writable() &&
         Replace(cef_values::TakeFrom<CefBinaryValueImpl>(value, nullptr));
}

bool CefValueImpl::SetDictionary(CefRefPtr<CefDictionaryValue> value) {
  return ref_.writable() &&
         Replace(cef_values::TakeFrom<CefDictionaryValueImpl>(value, nullptr));
}

bool CefValueImpl::SetList(CefRefPtr<CefListValue> value) {
  return ref_.writable() &&
         Replace(cef_values::TakeFrom<CefListValueImpl>(value, nullptr));
}

// static
CefRefPtr<CefBinaryValue> CefBinaryValue::Create(const void* data,
                                                 size_t data_size) {
  if (!data || data_size == 0)
    return nullptr;
  auto node = std::make_unique<Node>(VTYPE_BINARY);
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  node->binary_value.assign(bytes, bytes + data_size);
  return new CefBinaryValueImpl(NodeRef::Owning(std::move(node), false));
}

bool CefBinaryValueImpl::IsValid() {
  return ref_.get() != nullptr;
}

bool CefBinaryValueImpl::IsOwned() {
  return ref_.get() && !ref_.owns();
}

bool CefBinaryValueImpl::IsSame(CefRefPtr<CefBinaryValue> that) {
  return cef_values::SameNode(ref_.get(),
                              cef_values::NodeOf<CefBinaryValueImpl>(that));
}

bool CefBinaryValueImpl::IsEqual(CefRefPtr<CefBinaryValue> that) {
  return cef_values::EqualNodes(ref_.get(),
                                cef_values::NodeOf<CefBinaryValueImpl>(that));
}

CefRefPtr<CefBinaryValue> CefBinaryValueImpl::Copy() {
  Node* node = ref_.get();
  if (!node)
    return nullptr;
  return new CefBinaryValueImpl(
      NodeRef::Owning(cef_values::DeepCopy(*node, false), false));
}

size_t CefBinaryValueImpl::GetSize() {
  Node* node = ref_.get();
  return node ? node->binary_value.size() : 0;
}

size_t CefBinaryValueImpl::GetData(void* buffer,
                                   size_t buffer_size,
                                   size_t data_offset) {
  Node* node = ref_.get();
  if (!node || !buffer || data_offset >= node->binary_value.size())
    return 0;
  size_t count = std::min(buffer_size, node->binary_value.size() - data_offset);
  if (count)
    std::memcpy(buffer, node->binary_value.data() + data_offset, count);
  return count;
}
