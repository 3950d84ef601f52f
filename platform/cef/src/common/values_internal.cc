#include "src/common/values_internal.h"

#include "src/common/values_impl.h"

namespace cef_internal {

CefRefPtr<CefListValue> CreateReadOnlyListCopy(CefRefPtr<CefListValue> list) {
  cef_values::Node* node = cef_values::NodeOf<CefListValueImpl>(list);
  if (!node)
    return nullptr;
  return new CefListValueImpl(
      cef_values::NodeRef::Owning(cef_values::DeepCopy(*node, false), true));
}

void InvalidateList(CefRefPtr<CefListValue> list) {
  if (!list)
    return;
  cef_values::NodeRef& ref = static_cast<CefListValueImpl*>(list.get())->ref();
  if (ref.owns())
    ref.Release();
}

}  // namespace cef_internal
