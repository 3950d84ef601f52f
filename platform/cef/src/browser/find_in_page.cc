// Find-in-page of a browser over the engine's find controller.

#include "src/base/test_observer.h"
#include "src/browser/browser_host_impl.h"

void CefBrowserHostImpl::Find(int identifier,
                              const CefString& searchText,
                              bool forward,
                              bool matchCase,
                              bool findNext) {
  const std::string text = searchText.ToString();
  OnUI([identifier, text, forward, matchCase, findNext](CefBrowserHostImpl* b) {
    // Told before the checks below, so a test also sees calls that start no search.
    if (cef_internal::TestObserver* observer = cef_internal::GetTestObserver())
      observer->OnFind(b->identifier_, identifier, text, forward, matchCase,
                       findNext);
    if (!b->web_view_ || text.empty())
      return;
    WebKitFindController* finder =
        webkit_web_view_get_find_controller(b->web_view_);
    // Steps through the running search only when the text is unchanged. After "foo", a findNext
    // for "bar" starts afresh. Stepping keeps the case option of the search that was started;
    // matchCase is not read again.
    if (findNext && text == b->find_text_) {
      if (forward)
        webkit_find_controller_search_next(finder);
      else
        webkit_find_controller_search_previous(finder);
      return;
    }
    guint32 options = WEBKIT_FIND_OPTIONS_WRAP_AROUND;
    if (!matchCase)
      options |= WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
    if (!forward)
      options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
    b->find_text_ = text;
    // G_MAXUINT sets no limit on the number of matches.
    webkit_find_controller_search(finder, text.c_str(), options, G_MAXUINT);
  });
}

void CefBrowserHostImpl::StopFinding(bool clearSelection) {
  OnUI([clearSelection](CefBrowserHostImpl* b) {
    if (cef_internal::TestObserver* observer = cef_internal::GetTestObserver())
      observer->OnStopFinding(b->identifier_, clearSelection);
    // Forgetting the text makes the next Find begin a new search even with findNext set, since the
    // search finished below cannot be stepped through.
    b->find_text_.clear();
    // The engine always removes its highlight; the selection is left.
    if (b->web_view_)
      webkit_find_controller_search_finish(
          webkit_web_view_get_find_controller(b->web_view_));
  });
}
