/*
 * Tests who is calling and with what, then turns the arguments into message fields. One pattern
 * string drives both steps: ArgumentsMatch checks each argument against its letter, and
 * AppendArguments uses the same letters to choose the getter. AppendArguments does no checks of
 * its own, so the arguments must have passed ArgumentsMatch with that pattern first. No state is
 * kept between calls.
 */
#include "shared/ui/ClientV8ExtensionHandlerUtil.h"

#include <cstring>
#include <string>

#include "shared/ui/OrvantiScheme.h"

namespace bridge {

namespace {

bool Passes(CefRefPtr<CefV8Value> value, char letter) {
  switch (letter) {
    case 's':
      return value->IsString();
    case 'i':
      return value->IsInt();
    case 'b':
      return value->IsBool();
    // Arrays and functions are objects in V8 as well, so they pass too.
    case 'o':
      return value->IsObject();
    case 'f':
      return value->IsFunction();
    case 'n':
      return value->IsFunction() || value->IsNull();
    // An unknown letter refuses the whole call.
    default:
      return false;
  }
}

}  // namespace

bool IsLauncherDocument(CefRefPtr<CefV8Context> context) {
  CefRefPtr<CefFrame> frame = context ? context->GetFrame() : nullptr;
  // Without this test a missing frame would skip the loop and be accepted.
  if (!frame)
    return false;
  // A launcher page framed by a page of another origin would do that
  // page's bidding: the frames above count as much as the caller's own.
  for (; frame; frame = frame->GetParent()) {
    if (!StartsWithAscii(frame->GetURL(), kLauncherDocumentPrefix))
      return false;
  }
  return true;
}

bool StartsWithAscii(const CefString& text, const char* ascii) {
  const size_t length = std::strlen(ascii);
  if (text.length() < length)
    return false;
  // A unit past ASCII never matches, as its UTF-8 bytes would not.
  const char16* units = text.c_str();
  for (size_t i = 0; i < length; ++i) {
    if (units[i] != static_cast<unsigned char>(ascii[i]))
      return false;
  }
  return true;
}

bool EqualsAscii(const CefString& text, const char* ascii) {
  return text.length() == std::strlen(ascii) && StartsWithAscii(text, ascii);
}

bool ArgumentsMatch(const CefV8ValueList& arguments, const char* pattern) {
  if (arguments.size() != std::strlen(pattern))
    return false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (!arguments[i] || !Passes(arguments[i], pattern[i]))
      return false;
  }
  return true;
}

void AppendArguments(CefRefPtr<CefListValue> list,
                     size_t index,
                     const CefV8ValueList& arguments,
                     const char* pattern,
                     size_t count) {
  // The index moves only when something is written: pattern "sfi" from index 0 fills 0 and 1, with
  // no gap for the function.
  for (size_t i = 0; i < arguments.size() && i < count; ++i) {
    switch (pattern[i]) {
      case 's':
        list->SetString(index++, arguments[i]->GetStringValue());
        break;
      case 'i':
        list->SetInt(index++, arguments[i]->GetIntValue());
        break;
      case 'b':
        list->SetBool(index++, arguments[i]->GetBoolValue());
        break;
      default:
        break;
    }
  }
}

void SendToBrowser(CefRefPtr<CefV8Context> context,
                   CefRefPtr<CefProcessMessage> message) {
  CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
  // Without a browser the message is dropped and the caller is not told.
  if (browser)
    browser->SendProcessMessage(PID_BROWSER, message);
}

}  // namespace bridge
