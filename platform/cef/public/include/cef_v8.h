// JavaScript values, contexts and native handlers of a renderer process, and
// the registration of extensions.
//
// Stand-in: the engine is JavaScriptCore (in the browser engine's web
// process), not V8. V8's typing is kept: a number is classified when it is
// wrapped, an integral number in int32 range (not -0) is an int, one from
// 2^31 to 2^32-1 a uint, any other number a double; IsInt and IsUInt are both
// true for ints and uints, IsDouble for every number. Dates are not objects.
//
// Everything here runs on the renderer's main thread (RT) only.

#ifndef CEF_INCLUDE_CEF_V8_H_
#define CEF_INCLUDE_CEF_V8_H_

#include <vector>

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_frame.h"

class CefV8Value;

typedef std::vector<CefRefPtr<CefV8Value>> CefV8ValueList;

typedef enum {
  V8_PROPERTY_ATTRIBUTE_NONE = 0,
  V8_PROPERTY_ATTRIBUTE_READONLY = 1 << 0,
  V8_PROPERTY_ATTRIBUTE_DONTENUM = 1 << 1,
  V8_PROPERTY_ATTRIBUTE_DONTDELETE = 1 << 2,
} cef_v8_propertyattribute_t;

// The JavaScript context of one document. A context lives from its
// document's creation until OnContextReleased, after which it and the values
// of it are invalid (their methods answer false, empty or undefined).
class CefV8Context : public virtual CefBase {
 public:
  // The context that is entered (Enter) or whose script called the running
  // native handler, the innermost of these; null outside both.
  static CefRefPtr<CefV8Context> GetCurrentContext();
  // True while any context is current.
  static bool InContext();

  virtual bool IsValid() = 0;
  // The renderer-side browser and frame of the document.
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  virtual CefRefPtr<CefFrame> GetFrame() = 0;
  // The document's global object (its window).
  virtual CefRefPtr<CefV8Value> GetGlobal() = 0;
  // Enter and Exit are balanced and nest; values made while a context is
  // entered belong to it. Exit returns false when this context is not the
  // innermost entered one.
  virtual bool Enter() = 0;
  virtual bool Exit() = 0;
  // Identity of the underlying context; works inside OnContextReleased.
  virtual bool IsSame(CefRefPtr<CefV8Context> that) = 0;
};

// Stand-in: accessors are not supported; CreateObject takes one for the
// signature's sake and must be given null.
class CefV8Accessor : public virtual CefBase {};

// The native side of functions declared by an extension.
class CefV8Handler : public virtual CefBase {
 public:
  // Called for a call of the declared function `name` with the call's
  // actual arguments. Returning false makes the call yield undefined. When
  // it returns true, a non-empty `exception` makes the call throw
  // new Error(exception), else a set `retval` is the call's value, else the
  // call yields undefined. `object` is the receiver (the global object).
  virtual bool Execute(const CefString& name,
                       CefRefPtr<CefV8Value> object,
                       const CefV8ValueList& arguments,
                       CefRefPtr<CefV8Value>& retval,
                       CefString& exception) = 0;
};

// A JavaScript value. Primitives may be made outside any context; objects
// and arrays need a current context.
class CefV8Value : public virtual CefBase {
 public:
  typedef cef_v8_propertyattribute_t PropertyAttribute;

  static CefRefPtr<CefV8Value> CreateUndefined();
  static CefRefPtr<CefV8Value> CreateNull();
  static CefRefPtr<CefV8Value> CreateBool(bool value);
  static CefRefPtr<CefV8Value> CreateInt(int32 value);
  static CefRefPtr<CefV8Value> CreateUInt(uint32 value);
  static CefRefPtr<CefV8Value> CreateDouble(double value);
  static CefRefPtr<CefV8Value> CreateString(const CefString& value);
  // A new plain object of the current context; null outside one or when
  // `accessor` is given.
  static CefRefPtr<CefV8Value> CreateObject(CefRefPtr<CefV8Accessor> accessor);
  // A new array of `length` (holes) of the current context; null outside
  // one.
  static CefRefPtr<CefV8Value> CreateArray(int length);

  virtual bool IsValid() = 0;
  virtual bool IsUndefined() = 0;
  virtual bool IsNull() = 0;
  virtual bool IsBool() = 0;
  virtual bool IsInt() = 0;
  virtual bool IsUInt() = 0;
  virtual bool IsDouble() = 0;
  virtual bool IsDate() = 0;
  virtual bool IsString() = 0;
  // Arrays, functions and boxed primitives are objects; dates are not.
  virtual bool IsObject() = 0;
  virtual bool IsArray() = 0;
  virtual bool IsFunction() = 0;
  // Identity for objects, equality of kind and value for primitives.
  virtual bool IsSame(CefRefPtr<CefV8Value> that) = 0;

  // Of a value of another kind: false, 0, "".
  virtual bool GetBoolValue() = 0;
  // A uint gives the same 32 bits as a signed int.
  virtual int32 GetIntValue() = 0;
  virtual uint32 GetUIntValue() = 0;
  virtual double GetDoubleValue() = 0;
  virtual CefString GetStringValue() = 0;

  // Objects only. HasValue follows the `in` operator (the prototype chain
  // included). GetValue of a missing property is undefined; a getter that
  // throws gives null (the exception is dropped).
  virtual bool HasValue(const CefString& key) = 0;
  virtual CefRefPtr<CefV8Value> GetValue(const CefString& key) = 0;
  virtual CefRefPtr<CefV8Value> GetValue(int index) = 0;
  // Defines an own data property: enumerable and deletable, writable unless
  // READONLY (DONTENUM and DONTDELETE clear the other two flags). False for a
  // non-object or a value that cannot be used here.
  virtual bool SetValue(const CefString& key,
                        CefRefPtr<CefV8Value> value,
                        PropertyAttribute attribute) = 0;
  // Sets an array element (an ordinary assignment).
  virtual bool SetValue(int index, CefRefPtr<CefV8Value> value) = 0;
  // The enumerable property names, inherited ones included, integer-like
  // keys ascending first, the others in insertion order.
  virtual bool GetKeys(std::vector<CefString>& keys) = 0;
  // Arrays only; 0 for anything else.
  virtual int GetArrayLength() = 0;

  // Calls the function in the current context with `object` as receiver, the
  // global object when `object` is null. A thrown exception is caught and
  // dropped: the result is then null. May run any script, which may re-enter
  // native handlers and release contexts.
  virtual CefRefPtr<CefV8Value> ExecuteFunction(
      CefRefPtr<CefV8Value> object,
      const CefV8ValueList& arguments) = 0;
};

// Registers an extension: `javascript_code` runs in every context created
// afterwards, before the document's own scripts, and each
// `native function Name(...);` declaration in it becomes a hoisted function
// whose calls go to `handler->Execute("Name", ...)` with the call's actual
// arguments. RT only, from OnWebKitInitialized; true when registered.
bool CefRegisterExtension(const CefString& extension_name,
                          const CefString& javascript_code,
                          CefRefPtr<CefV8Handler> handler);

#endif  // CEF_INCLUDE_CEF_V8_H_
