/*
 * Lets the client inspect and edit the engine's context menu before it is shown.
 * RunBeforeContextMenu wraps the menu and its target in two short-lived objects, passes them to
 * the client's handler, then cuts the menu object off from the engine. Edits go straight to the
 * engine's menu, so the number of items left in it decides whether it appears.
 */
#include "src/browser/context_menu_impl.h"

#include "src/browser/browser_host_impl.h"
#include "src/browser/frame_impl.h"

namespace cef_internal {

namespace {

// Holds its own copies of the target and the page address, so the getters touch no engine object.
class ContextMenuParams : public CefContextMenuParams {
 public:
  ContextMenuParams(const ContextMenuTarget& target, const std::string& page)
      : target_(target), page_url_(page) {}

  // CefContextMenuParams methods:
  int GetXCoord() override { return target_.x; }
  int GetYCoord() override { return target_.y; }
  TypeFlags GetTypeFlags() override {
    return static_cast<TypeFlags>(target_.type_flags);
  }
  CefString GetLinkUrl() override { return target_.link_url; }
  CefString GetSourceUrl() override { return target_.source_url; }
  CefString GetPageUrl() override { return page_url_; }
  CefString GetFrameUrl() override { return page_url_; }
  CefString GetSelectionText() override { return target_.selection_text; }
  bool IsEditable() override {
    return (target_.type_flags & CM_TYPEFLAG_EDITABLE) != 0;
  }

 private:
  const ContextMenuTarget target_;
  const std::string page_url_;

  IMPLEMENT_REFCOUNTING(ContextMenuParams);
};

// Edits the engine's menu while the handler runs; detached afterwards so a
// kept reference cannot reach a menu that is gone.
class MenuModel : public CefMenuModel {
 public:
  explicit MenuModel(WebKitContextMenu* menu) : menu_(menu) {}
  // From here on the editing methods return false, the count is 0 and labels are empty.
  void Detach() { menu_ = nullptr; }

  // CefMenuModel methods:
  bool Clear() override {
    if (!menu_)
      return false;
    webkit_context_menu_remove_all(menu_);
    return true;
  }
  int GetCount() override {
    return menu_ ? static_cast<int>(webkit_context_menu_get_n_items(menu_)) : 0;
  }
  bool AddSeparator() override {
    if (!menu_)
      return false;
    // The new item has a floating reference, which the menu takes over, so nothing is released
    // here.
    webkit_context_menu_append(menu_, webkit_context_menu_item_new_separator());
    return true;
  }
  // Later items move down by one: after RemoveAt(1) the former item 2 is at index 1, so a loop
  // that removes several should run from the end.
  bool RemoveAt(int index) override {
    WebKitContextMenuItem* item = ItemAt(index);
    if (!item)
      return false;
    webkit_context_menu_remove(menu_, item);
    return true;
  }
  // Returns the name of the item's GAction, or an empty string for a separator, a bad index or an
  // item without an action.
  CefString GetLabelAt(int index) override {
    WebKitContextMenuItem* item = ItemAt(index);
    if (!item || webkit_context_menu_item_is_separator(item))
      return CefString();
    GAction* action = webkit_context_menu_item_get_gaction(item);
    return action ? CefString(g_action_get_name(action)) : CefString();
  }

 private:
  // The range check for all indexed access. With three items 0 to 2 pass; a negative index must
  // stop here, since WebKit takes an unsigned position.
  WebKitContextMenuItem* ItemAt(int index) {
    if (!menu_ || index < 0 || index >= GetCount())
      return nullptr;
    return webkit_context_menu_get_item_at_position(menu_, index);
  }

  WebKitContextMenu* menu_;

  IMPLEMENT_REFCOUNTING(MenuModel);
};

}  // namespace

// Bits add up: a linked image in a page gives PAGE, LINK and MEDIA together.
int TypeFlagsFromHitTest(WebKitHitTestResult* hit_test) {
  if (!hit_test)
    return CM_TYPEFLAG_PAGE;
  guint context = webkit_hit_test_result_get_context(hit_test);
  int flags = CM_TYPEFLAG_NONE;
  if (context & WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT)
    flags |= CM_TYPEFLAG_PAGE;
  if (context & WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK)
    flags |= CM_TYPEFLAG_LINK;
  if (context & (WEBKIT_HIT_TEST_RESULT_CONTEXT_IMAGE |
                 WEBKIT_HIT_TEST_RESULT_CONTEXT_MEDIA))
    flags |= CM_TYPEFLAG_MEDIA;
  if (context & WEBKIT_HIT_TEST_RESULT_CONTEXT_SELECTION)
    flags |= CM_TYPEFLAG_SELECTION;
  if (context & WEBKIT_HIT_TEST_RESULT_CONTEXT_EDITABLE)
    flags |= CM_TYPEFLAG_EDITABLE;
  return flags;
}

bool RunBeforeContextMenu(CefBrowserHostImpl* browser,
                          WebKitContextMenu* menu,
                          const ContextMenuTarget& target) {
  CefRefPtr<CefClient> client = browser->client();
  CefRefPtr<CefContextMenuHandler> handler =
      client ? client->GetContextMenuHandler() : nullptr;
  if (handler) {
    const char* uri = browser->web_view()
                          ? webkit_web_view_get_uri(browser->web_view())
                          : nullptr;
    CefRefPtr<ContextMenuParams> params =
        new ContextMenuParams(target, uri ? uri : "");
    CefRefPtr<MenuModel> model = new MenuModel(menu);
    handler->OnBeforeContextMenu(browser, browser->main_frame().get(),
                                 params.get(), model.get());
    model->Detach();
  }
  // Counted after the handler has run; with no handler the engine's menu is judged as it came.
  return webkit_context_menu_get_n_items(menu) > 0;
}

}  // namespace cef_internal
