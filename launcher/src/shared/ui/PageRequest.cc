/*
 * Reads one page message through typed readers that share a path: Check tests presence, index and
 * type, a mismatch is logged by WarnMalformed, and only a match writes the caller's output.
 * Replies leave through the static Send, which needs no PageRequest, so code that answers later
 * can use it too.
 */
#include "shared/ui/PageRequest.h"

#include "include/base/cef_logging.h"

// A null message becomes an empty name and null arguments, so each reader then fails in Check.
PageRequest::PageRequest(CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefProcessMessage> message)
    : browser_(std::move(browser)),
      name_(message ? message->GetName().ToString() : std::string()),
      arguments_(message ? message->GetArgumentList() : nullptr) {}

bool PageRequest::Check(size_t index,
                        CefValueType type,
                        const char* expected) const {
  // The order matters: the null test guards both calls, and with two arguments index 2 stops at
  // the size test before its type is asked for.
  if (arguments_ && index < arguments_->GetSize() &&
      arguments_->GetType(index) == type) {
    return true;
  }
  WarnMalformed("argument " + std::to_string(index), expected);
  return false;
}

void PageRequest::WarnMalformed(const std::string& what,
                                const char* expected) const {
  LOG(WARNING) << "Ignoring the malformed request \"" << name_ << "\": " << what
               << " is missing or not " << expected;
}

bool PageRequest::ReadInt(size_t index, int* value) const {
  if (!Check(index, VTYPE_INT, "an integer"))
    return false;
  *value = arguments_->GetInt(index);
  return true;
}

bool PageRequest::ReadBool(size_t index, bool* value) const {
  if (!Check(index, VTYPE_BOOL, "a boolean"))
    return false;
  *value = arguments_->GetBool(index);
  return true;
}

bool PageRequest::ReadString(size_t index, std::string* value) const {
  if (!Check(index, VTYPE_STRING, "a string"))
    return false;
  *value = arguments_->GetString(index).ToString();
  return true;
}

// Copy(false) keeps empty child dictionaries and lists; true would drop them.
bool PageRequest::ReadDictionary(size_t index,
                                 CefRefPtr<CefDictionaryValue>* value) const {
  if (!Check(index, VTYPE_DICTIONARY, "a dictionary"))
    return false;
  *value = arguments_->GetDictionary(index)->Copy(false);
  return true;
}

bool PageRequest::ReadList(size_t index, CefRefPtr<CefListValue>* value) const {
  if (!Check(index, VTYPE_LIST, "a list"))
    return false;
  *value = arguments_->GetList(index)->Copy();
  return true;
}

// static
void PageRequest::Send(CefRefPtr<CefBrowser> browser,
                       CefRefPtr<CefProcessMessage> reply) {
  // With no browser the reply is dropped silently.
  if (browser)
    browser->SendProcessMessage(PID_RENDERER, reply);
}

void PageRequest::Reply(CefRefPtr<CefProcessMessage> reply) const {
  Send(browser_, reply);
}
