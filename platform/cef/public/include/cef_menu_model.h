// The items of a context menu about to be shown.

#ifndef CEF_INCLUDE_CEF_MENU_MODEL_H_
#define CEF_INCLUDE_CEF_MENU_MODEL_H_

#include "include/cef_base.h"

// Valid only during CefContextMenuHandler::OnBeforeContextMenu, on UI. An
// empty model shows no menu.
class CefMenuModel : public virtual CefBase {
 public:
  // Removes every item; true when the model could be changed.
  virtual bool Clear() = 0;
  virtual int GetCount() = 0;
  virtual bool AddSeparator() = 0;
  virtual bool RemoveAt(int index) = 0;
  // The item's label, empty for separators and out-of-range indexes.
  virtual CefString GetLabelAt(int index) = 0;
};

#endif  // CEF_INCLUDE_CEF_MENU_MODEL_H_
