// Find-in-page of a browser over the engine's find controller.

#include "src/browser_host_impl.h"
#include "src/test_controls_state.h"

// Runs searches on the web view's find controller from closures handed to OnUI, which also record
// each call. Find stores the text of a search it starts in find_text_, and StopFinding empties it.
// A later Find compares its text with that to choose between stepping and searching afresh.
void CefBrowserHostImpl::Find(int identifier,
                              const CefString& searchText,
                              bool forward,
                              bool matchCase,
                              bool findNext) {
  cef_test::FindCall call;
  call.identifier = identifier;
  call.text = searchText.ToString();
  call.forward = forward;
  call.match_case = matchCase;
  call.find_next = findNext;
  OnUI([call](CefBrowserHostImpl* b) mutable {
    call.browser_id = b->identifier_;
    cef_test_internal::RecordFindCall(call);
    if (!b->web_view_ || call.text.empty())
      return;
    WebKitFindController* finder =
        webkit_web_view_get_find_controller(b->web_view_);
    // Stepping keeps the options of the running search, so a changed matchCase has no effect here.
    // With "cat" stored, findNext for "dog" falls through to a new search.
    if (call.find_next && call.text == b->find_text_) {
      if (call.forward)
        webkit_find_controller_search_next(finder);
      else
        webkit_find_controller_search_previous(finder);
      return;
    }
    guint32 options = WEBKIT_FIND_OPTIONS_WRAP_AROUND;
    if (!call.match_case)
      options |= WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
    if (!call.forward)
      options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
    b->find_text_ = call.text;
    webkit_find_controller_search(finder, call.text.c_str(), options,
                                  G_MAXUINT);
  });
}

void CefBrowserHostImpl::StopFinding(bool clearSelection) {
  cef_test::FindCall call;
  call.stop = true;
  call.clear_selection = clearSelection;
  OnUI([call](CefBrowserHostImpl* b) mutable {
    call.browser_id = b->identifier_;
    cef_test_internal::RecordFindCall(call);
    // Without this, findNext with the same text would step through the finished search instead of
    // starting one.
    b->find_text_.clear();
    // The engine always removes its highlight; the selection is left.
    if (b->web_view_)
      webkit_find_controller_search_finish(
          webkit_web_view_get_find_controller(b->web_view_));
  });
}
