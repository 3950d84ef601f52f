#include "include/cef_process_message.h"

#include <memory>
#include <string>
#include <utility>

#include "src/common/process_message_internal.h"
#include "src/common/values_impl.h"
#include "src/common/values_internal.h"

namespace {

class CefProcessMessageImpl : public CefProcessMessage {
 public:
  CefProcessMessageImpl(const CefString& name,
                        CefRefPtr<CefListValue> arguments,
                        bool read_only,
                        const std::string& source_url = std::string())
      : name_(name),
        arguments_(std::move(arguments)),
        read_only_(read_only),
        source_url_(source_url) {}
  // A received message; the strings are converted once, in place.
  CefProcessMessageImpl(const std::string& name,
                        CefRefPtr<CefListValue> arguments,
                        const std::string& source_url)
      : name_(name),
        arguments_(std::move(arguments)),
        read_only_(true),
        source_url_(source_url) {}

  // Drops the arguments' data: the message and references into its list
  // become invalid.
  void Invalidate() {
    cef_internal::InvalidateList(arguments_);
    arguments_ = nullptr;
  }

  // CefProcessMessage methods:
  bool IsValid() override { return arguments_ && arguments_->IsValid(); }
  bool IsReadOnly() override { return read_only_; }
  CefRefPtr<CefProcessMessage> Copy() override {
    if (!IsValid())
      return nullptr;
    return new CefProcessMessageImpl(name_, arguments_->Copy(), false);
  }
  CefString GetName() override { return name_; }
  CefRefPtr<CefListValue> GetArgumentList() override {
    return IsValid() ? arguments_ : nullptr;
  }
  // The recorded source is the sending document's URL, then those of the
  // frames above it, a line each (no URL holds a line break).
  CefString GetSourceURL() override {
    return source_url_.substr(0, source_url_.find('\n'));
  }
  void GetSourceAncestorURLs(std::vector<CefString>& urls) override {
    urls.clear();
    for (size_t at = source_url_.find('\n'); at != std::string::npos;) {
      const size_t next = source_url_.find('\n', at + 1);
      urls.push_back(source_url_.substr(
          at + 1, next == std::string::npos ? next : next - at - 1));
      at = next;
    }
  }

 private:
  const CefString name_;
  CefRefPtr<CefListValue> arguments_;
  const bool read_only_;
  const std::string source_url_;
  IMPLEMENT_REFCOUNTING(CefProcessMessageImpl);
};

}  // namespace

// static
CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
  return new CefProcessMessageImpl(name, CefListValue::Create(), false);
}

namespace cef_internal {

CefRefPtr<CefProcessMessage> CreateReceivedMessageCopy(
    CefRefPtr<CefProcessMessage> message,
    const std::string& source_url) {
  if (!message || !message->IsValid())
    return nullptr;
  return new CefProcessMessageImpl(
      message->GetName(), CreateReadOnlyListCopy(message->GetArgumentList()),
      true, source_url);
}

CefRefPtr<CefProcessMessage> CreateReceivedMessage(
    const std::string& name,
    CefRefPtr<CefListValue> arguments,
    const std::string& source_url) {
  std::unique_ptr<cef_values::Node> data;
  if (arguments) {
    cef_values::NodeRef& ref =
        static_cast<CefListValueImpl*>(arguments.get())->ref();
    if (ref.owns() && !ref.read_only())
      data = ref.Release();
    else if (ref.get())
      data = cef_values::DeepCopy(*ref.get(), false);
  }
  if (!data)
    data = std::make_unique<cef_values::Node>(VTYPE_LIST);
  return new CefProcessMessageImpl(
      name,
      new CefListValueImpl(cef_values::NodeRef::Owning(std::move(data), true)),
      source_url);
}

void InvalidateReceivedMessage(CefRefPtr<CefProcessMessage> message) {
  if (message)
    static_cast<CefProcessMessageImpl*>(message.get())->Invalidate();
}

}  // namespace cef_internal
