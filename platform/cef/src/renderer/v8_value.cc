// CefV8Value over JavaScriptCore. Primitives are kept as C++ values (so they
// can be made outside any context) and become engine values in the context
// that uses them; objects hold their engine value.

#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include "src/renderer/v8_impl.h"

namespace cef_internal {

namespace {

// Runs an engine call without disturbing an exception already pending on
// `context`: the pending one is set aside at construction and put back at
// destruction; Thrown() takes the call's own exception off the context.
class ExceptionScope {
 public:
  explicit ExceptionScope(JSCContext* context)
      : context_(context), outer_(TakeException(context)) {}
  ~ExceptionScope() {
    if (outer_) {
      jsc_context_throw_exception(context_, outer_);
      g_object_unref(outer_);
    }
  }
  ExceptionScope(const ExceptionScope&) = delete;
  ExceptionScope& operator=(const ExceptionScope&) = delete;

  bool Thrown() {
    JSCException* inner = TakeException(context_);
    if (!inner)
      return false;
    g_object_unref(inner);
    return true;
  }

 private:
  JSCContext* const context_;
  JSCException* const outer_;
};

std::string BytesOf(JSCValue* value) {
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  if (!bytes)
    return std::string();
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data ? data : "", size);
  g_bytes_unref(bytes);
  return text;
}

// Calls helper(argument) in the helper's context, with no exception of the
// caller's in its way; null when it threw.
JSCValue* CallHelper(JSCValue* helper, JSCValue* argument) {
  ExceptionScope scope(jsc_value_get_context(helper));
  JSCValue* result =
      jsc_value_function_call(helper, JSC_TYPE_VALUE, argument, G_TYPE_NONE);
  if (scope.Thrown())
    g_clear_object(&result);
  return result;
}

// The UTF-8 text of a string, each lone surrogate replaced by U+FFFD (as the
// engine's own text encoders do) rather than cut there.
std::string StringOf(JSCValue* value,
                     const std::shared_ptr<V8ContextState>& state) {
  if (!state || !state->well_formed)
    return BytesOf(value);
  JSCValue* well_formed = CallHelper(state->well_formed, value);
  if (!well_formed)
    return BytesOf(value);
  std::string text = BytesOf(well_formed);
  g_object_unref(well_formed);
  return text;
}

class CefV8ValueImpl : public CefV8Value {
 public:
  enum class Kind {
    kUndefined,
    kNull,
    kBool,
    kInt,
    kUInt,
    kDouble,
    kString,
    kObject,
    kOther,  // symbols and big integers: no V8 kind of CEF's applies
  };

  explicit CefV8ValueImpl(Kind kind) : kind_(kind) {}
  CefV8ValueImpl(Kind kind, double number) : kind_(kind), number_(number) {}
  explicit CefV8ValueImpl(std::string text)
      : kind_(Kind::kString), text_(std::move(text)) {}
  CefV8ValueImpl(JSCValue* object, std::shared_ptr<V8ContextState> state)
      : kind_(Kind::kObject),
        object_(JSC_VALUE(g_object_ref(object))),
        state_(std::move(state)) {}
  ~CefV8ValueImpl() override {
    ClearReplacedKeys();
    if (object_)
      g_object_unref(object_);
  }

  // V8's classification of a number.
  static Kind KindOfNumber(double d) {
    if (std::isfinite(d) && d == std::floor(d) &&
        !(d == 0 && std::signbit(d))) {
      if (d >= INT32_MIN && d <= INT32_MAX)
        return Kind::kInt;
      if (d > INT32_MAX && d <= UINT32_MAX)
        return Kind::kUInt;
    }
    return Kind::kDouble;
  }

  // A new engine value for `context`, or null when this value cannot be
  // used (an object of a released context).
  JSCValue* ToJSC(JSCContext* context) {
    switch (kind_) {
      case Kind::kUndefined:
      case Kind::kOther:
        return jsc_value_new_undefined(context);
      case Kind::kNull:
        return jsc_value_new_null(context);
      case Kind::kBool:
        return jsc_value_new_boolean(context, bool_);
      case Kind::kInt:
      case Kind::kUInt:
      case Kind::kDouble:
        return jsc_value_new_number(context, number_);
      case Kind::kString: {
        if (IsPlainString())
          return jsc_value_new_string(context, text_.c_str());
        GBytes* bytes = g_bytes_new(text_.data(), text_.size());
        JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
        g_bytes_unref(bytes);
        return value;
      }
      case Kind::kObject:
        return IsValid() ? JSC_VALUE(g_object_ref(object_)) : nullptr;
    }
    return nullptr;
  }

  void set_bool(bool value) { bool_ = value; }

  // CefV8Value methods:
  bool IsValid() override {
    return kind_ != Kind::kObject || !state_ || state_->valid;
  }
  bool IsUndefined() override { return kind_ == Kind::kUndefined; }
  bool IsNull() override { return kind_ == Kind::kNull; }
  bool IsBool() override { return kind_ == Kind::kBool; }
  bool IsInt() override { return kind_ == Kind::kInt || kind_ == Kind::kUInt; }
  bool IsUInt() override { return IsInt(); }
  bool IsDouble() override { return IsNumber(); }
  bool IsDate() override {
    if (!Usable())
      return false;
    if (date_ < 0)
      date_ = TestDate() ? 1 : 0;
    return date_ == 1;
  }
  bool IsString() override { return kind_ == Kind::kString; }
  bool IsObject() override { return Usable() && !IsDate(); }
  bool IsArray() override { return Usable() && jsc_value_is_array(object_); }
  bool IsFunction() override {
    if (!Usable())
      return false;
    // Whether an object can be called is fixed when it is made.
    if (function_ < 0)
      function_ = jsc_value_is_function(object_) ? 1 : 0;
    return function_ == 1;
  }
  bool IsSame(CefRefPtr<CefV8Value> that) override {
    auto* other = static_cast<CefV8ValueImpl*>(that.get());
    if (!other || other->kind_ != kind_)
      return false;
    switch (kind_) {
      case Kind::kBool:
        return bool_ == other->bool_;
      case Kind::kInt:
      case Kind::kUInt:
      case Kind::kDouble:
        return number_ == other->number_;
      case Kind::kString:
        return text_ == other->text_;
      case Kind::kObject:
        return object_ == other->object_;
      default:
        return true;
    }
  }

  bool GetBoolValue() override { return kind_ == Kind::kBool && bool_; }
  int32 GetIntValue() override {
    if (kind_ == Kind::kInt)
      return static_cast<int32>(number_);
    if (kind_ == Kind::kUInt)
      return static_cast<int32>(static_cast<uint32>(number_));
    return 0;
  }
  uint32 GetUIntValue() override {
    if (kind_ == Kind::kInt)
      return static_cast<uint32>(static_cast<int32>(number_));
    if (kind_ == Kind::kUInt)
      return static_cast<uint32>(number_);
    return 0;
  }
  double GetDoubleValue() override { return IsNumber() ? number_ : 0.0; }
  CefString GetStringValue() override {
    return kind_ == Kind::kString ? CefString(text_) : CefString();
  }

  bool HasValue(const CefString& key) override {
    if (!Usable())
      return false;
    ExceptionScope scope(ContextOf());
    const bool has = jsc_value_object_has_property(object_, Key(key).c_str());
    return has && !scope.Thrown();
  }
  CefRefPtr<CefV8Value> GetValue(const CefString& key) override {
    if (!Usable())
      return nullptr;
    ExceptionScope scope(ContextOf());
    // A key GetKeys handed out in its well-formed form is read by the key
    // itself: its text names another property, or none.
    auto replaced = replaced_keys_.find(Key(key));
    if (replaced != replaced_keys_.end() && state_ && state_->get) {
      JSCValue* value = jsc_value_function_call(state_->get, JSC_TYPE_VALUE,
                                                object_, JSC_TYPE_VALUE,
                                                replaced->second, G_TYPE_NONE);
      return Adopt(value, scope.Thrown());
    }
    JSCValue* value = jsc_value_object_get_property(object_, Key(key).c_str());
    return Adopt(value, scope.Thrown());
  }
  CefRefPtr<CefV8Value> GetValue(int index) override {
    if (!Usable() || index < 0)
      return nullptr;
    ExceptionScope scope(ContextOf());
    JSCValue* value = jsc_value_object_get_property_at_index(
        object_, static_cast<guint>(index));
    return Adopt(value, scope.Thrown());
  }
  bool SetValue(const CefString& key,
                CefRefPtr<CefV8Value> value,
                PropertyAttribute attribute) override {
    if (!Usable() || !value)
      return false;
    JSCValue* engine_value = ToJSCValue(value, ContextOf());
    if (!engine_value)
      return false;
    int flags = 0;
    if (!(attribute & V8_PROPERTY_ATTRIBUTE_READONLY))
      flags |= JSC_VALUE_PROPERTY_WRITABLE;
    if (!(attribute & V8_PROPERTY_ATTRIBUTE_DONTENUM))
      flags |= JSC_VALUE_PROPERTY_ENUMERABLE;
    if (!(attribute & V8_PROPERTY_ATTRIBUTE_DONTDELETE))
      flags |= JSC_VALUE_PROPERTY_CONFIGURABLE;
    ExceptionScope scope(ContextOf());
    jsc_value_object_define_property_data(
        object_, Key(key).c_str(), static_cast<JSCValuePropertyFlags>(flags),
        engine_value);
    g_object_unref(engine_value);
    return !scope.Thrown();
  }
  bool SetValue(int index, CefRefPtr<CefV8Value> value) override {
    if (!Usable() || !value || index < 0)
      return false;
    JSCValue* engine_value = ToJSCValue(value, ContextOf());
    if (!engine_value)
      return false;
    ExceptionScope scope(ContextOf());
    jsc_value_object_set_property_at_index(object_, static_cast<guint>(index),
                                           engine_value);
    g_object_unref(engine_value);
    return !scope.Thrown();
  }
  bool GetKeys(std::vector<CefString>& keys) override {
    keys.clear();
    if (!Usable())
      return false;
    if (state_ && state_->keys) {
      // The helper's keys are well-formed: none is cut at a lone surrogate.
      // Those it had to change are kept with the key itself for GetValue.
      ClearReplacedKeys();
      JSCValue* list = CallHelper(state_->keys, object_);
      if (!list)
        return false;
      for (guint i = 0;; i += 2) {
        JSCValue* key = jsc_value_object_get_property_at_index(list, i);
        const bool is_key = key && jsc_value_is_string(key);
        if (is_key) {
          std::string text = BytesOf(key);
          JSCValue* itself =
              jsc_value_object_get_property_at_index(list, i + 1);
          if (itself && jsc_value_is_string(itself) &&
              !replaced_keys_.count(text)) {
            replaced_keys_[text] = JSC_VALUE(g_object_ref(itself));
          }
          g_clear_object(&itself);
          keys.push_back(CefString(text));
        }
        g_clear_object(&key);
        if (!is_key)
          break;
      }
      g_object_unref(list);
      return true;
    }
    ExceptionScope scope(ContextOf());
    gchar** names = jsc_value_object_enumerate_properties(object_);
    for (gchar** name = names; name && *name; ++name)
      keys.push_back(CefString(std::string(*name)));
    g_strfreev(names);
    return !scope.Thrown();
  }
  int GetArrayLength() override {
    if (!IsArray())
      return 0;
    CefRefPtr<CefV8Value> length = GetValue(CefString("length"));
    return length ? static_cast<int>(length->GetUIntValue()) : 0;
  }

  CefRefPtr<CefV8Value> ExecuteFunction(
      CefRefPtr<CefV8Value> object,
      const CefV8ValueList& arguments) override {
    if (!IsFunction())
      return nullptr;
    // Values are made in the current context, or else the function's own.
    std::shared_ptr<V8ContextState> current = CurrentV8ContextState();
    JSCContext* context =
        current && current->valid ? current->context : ContextOf();
    CefRefPtr<CefV8Value> result;
    if (!object && CallWithStrings(context, arguments, &result))
      return result;
    std::vector<JSCValue*> argv;
    argv.reserve(arguments.size());
    bool usable = true;
    for (const CefRefPtr<CefV8Value>& argument : arguments) {
      JSCValue* engine_value = ToJSCValue(argument, context);
      if (!engine_value) {
        usable = false;
        break;
      }
      argv.push_back(engine_value);
    }
    if (usable)
      result = Call(object, context, argv);
    for (JSCValue* engine_value : argv)
      g_object_unref(engine_value);
    return result;
  }

 private:
  bool IsNumber() const {
    return kind_ == Kind::kInt || kind_ == Kind::kUInt ||
           kind_ == Kind::kDouble;
  }
  // An object whose context still lives.
  bool Usable() { return kind_ == Kind::kObject && IsValid(); }
  JSCContext* ContextOf() { return jsc_value_get_context(object_); }
  static std::string Key(const CefString& key) { return key.ToString(); }
  void ClearReplacedKeys() {
    for (auto& entry : replaced_keys_)
      g_object_unref(entry.second);
    replaced_keys_.clear();
  }

  // Wraps a value this object handed out (transfer full), or gives null
  // when the call that made it threw.
  CefRefPtr<CefV8Value> Adopt(JSCValue* value, bool thrown) {
    CefRefPtr<CefV8Value> wrapped =
        value && !thrown ? WrapJSCValue(value, state_) : nullptr;
    if (value)
      g_object_unref(value);
    return wrapped;
  }

  // A string the engine can take as a C string: valid UTF-8 without NUL
  // bytes, which it reads exactly as it reads our bytes otherwise.
  bool IsPlainString() const {
    return kind_ == Kind::kString &&
           g_utf8_validate_len(text_.data(), text_.size(), nullptr);
  }

  // Calls with an undefined receiver, as Call does, passing the plain
  // strings of `arguments` as C strings: the engine then makes no wrapper
  // for them, which costs more than the call itself. False, with nothing
  // called, when there is none, too many arguments for this way or one that
  // cannot be used.
  bool CallWithStrings(JSCContext* context,
                       const CefV8ValueList& arguments,
                       CefRefPtr<CefV8Value>* result) {
    struct Typed {
      GType type;
      gpointer value;
    };
    auto plain = [&arguments](size_t i) {
      auto* impl = static_cast<CefV8ValueImpl*>(arguments[i].get());
      return impl && impl->IsPlainString();
    };
    bool any_plain = false;
    for (size_t i = 0; i < arguments.size() && !any_plain; ++i)
      any_plain = plain(i);
    if (!any_plain || arguments.size() > 8)
      return false;
    std::vector<Typed> typed;
    std::vector<JSCValue*> owned;
    bool usable = true;
    for (size_t i = 0; i < arguments.size() && usable; ++i) {
      if (plain(i)) {
        auto* impl = static_cast<CefV8ValueImpl*>(arguments[i].get());
        typed.push_back(
            {G_TYPE_STRING, const_cast<char*>(impl->text_.c_str())});
        continue;
      }
      JSCValue* engine_value = ToJSCValue(arguments[i], context);
      usable = engine_value != nullptr;
      owned.push_back(engine_value);
      typed.push_back({JSC_TYPE_VALUE, engine_value});
    }
    if (usable) {
      while (typed.size() < 8)
        typed.push_back({G_TYPE_NONE, nullptr});
      ExceptionScope scope(ContextOf());
      // The first G_TYPE_NONE ends the list.
      JSCValue* value = jsc_value_function_call(
          object_, typed[0].type, typed[0].value, typed[1].type, typed[1].value,
          typed[2].type, typed[2].value, typed[3].type, typed[3].value,
          typed[4].type, typed[4].value, typed[5].type, typed[5].value,
          typed[6].type, typed[6].value, typed[7].type, typed[7].value,
          G_TYPE_NONE);
      *result = Adopt(value, scope.Thrown());
    }
    for (JSCValue* engine_value : owned) {
      if (engine_value)
        g_object_unref(engine_value);
    }
    // Unusable: the general way finds the same argument and calls nothing.
    return usable;
  }

  bool TestDate() {
    std::shared_ptr<V8ContextState> helpers =
        state_ && state_->is_date ? state_ : CurrentV8ContextState();
    if (!helpers || !helpers->is_date)
      return false;
    ExceptionScope scope(jsc_value_get_context(helpers->is_date));
    JSCValue* answer = jsc_value_function_call(helpers->is_date, JSC_TYPE_VALUE,
                                               object_, G_TYPE_NONE);
    const bool is_date = answer && jsc_value_to_boolean(answer);
    if (answer)
      g_object_unref(answer);
    return is_date && !scope.Thrown();
  }

  CefRefPtr<CefV8Value> Call(CefRefPtr<CefV8Value> receiver,
                             JSCContext* context,
                             std::vector<JSCValue*>& argv) {
    JSCValue* result = nullptr;
    JSCValue* this_value = receiver ? ToJSCValue(receiver, context) : nullptr;
    if (!this_value) {
      // The engine calls with an undefined receiver, which is the global
      // object for the page's (non-strict) functions.
      ExceptionScope scope(ContextOf());
      result = jsc_value_function_callv(object_, argv.size(), argv.data());
      return Adopt(result, scope.Thrown());
    }
    std::shared_ptr<V8ContextState> helpers =
        state_ && state_->apply ? state_ : CurrentV8ContextState();
    if (!helpers || !helpers->apply) {
      g_object_unref(this_value);
      return nullptr;
    }
    JSCContext* helper_context = jsc_value_get_context(helpers->apply);
    JSCValue* list = jsc_value_new_array(helper_context, G_TYPE_NONE);
    for (size_t i = 0; i < argv.size(); ++i)
      jsc_value_object_set_property_at_index(list, i, argv[i]);
    ExceptionScope scope(helper_context);
    JSCValue* call_argv[] = {object_, this_value, list};
    result = jsc_value_function_callv(helpers->apply, 3, call_argv);
    g_object_unref(list);
    g_object_unref(this_value);
    return Adopt(result, scope.Thrown());
  }

  const Kind kind_;
  bool bool_ = false;
  double number_ = 0.0;
  std::string text_;  // UTF-8, NUL bytes included
  JSCValue* const object_ = nullptr;
  const std::shared_ptr<V8ContextState> state_;
  int date_ = -1;      // unknown until asked
  int function_ = -1;  // unknown until asked
  // The keys of the last GetKeys that were not well-formed: their U+FFFD
  // form, as handed out, and the key itself (a counted string value).
  std::map<std::string, JSCValue*> replaced_keys_;

  IMPLEMENT_REFCOUNTING(CefV8ValueImpl);
};

using Kind = CefV8ValueImpl::Kind;

CefRefPtr<CefV8ValueImpl> NewObjectIn(JSCValue* value) {
  std::shared_ptr<V8ContextState> state = CurrentV8ContextState();
  CefRefPtr<CefV8ValueImpl> wrapped = new CefV8ValueImpl(value, state);
  g_object_unref(value);
  return wrapped;
}

}  // namespace

CefRefPtr<CefV8Value> WrapJSCValue(JSCValue* value,
                                   std::shared_ptr<V8ContextState> state) {
  if (!value)
    return nullptr;
  // The engine hands out the state's own wrapper of undefined again.
  if (state && value == state->undefined)
    return new CefV8ValueImpl(Kind::kUndefined);
  // Objects first: they are what native calls mostly pass.
  if (jsc_value_is_object(value)) {
    if (!state)
      state = FindV8ContextState(jsc_value_get_context(value));
    return new CefV8ValueImpl(value, state);
  }
  if (jsc_value_is_undefined(value))
    return new CefV8ValueImpl(Kind::kUndefined);
  if (jsc_value_is_null(value))
    return new CefV8ValueImpl(Kind::kNull);
  if (jsc_value_is_boolean(value)) {
    CefRefPtr<CefV8ValueImpl> wrapped = new CefV8ValueImpl(Kind::kBool);
    wrapped->set_bool(jsc_value_to_boolean(value));
    return wrapped.get();
  }
  if (jsc_value_is_number(value)) {
    const double number = jsc_value_to_double(value);
    return new CefV8ValueImpl(CefV8ValueImpl::KindOfNumber(number), number);
  }
  if (jsc_value_is_string(value)) {
    if (!state)
      state = FindV8ContextState(jsc_value_get_context(value));
    return new CefV8ValueImpl(StringOf(value, state));
  }
  return new CefV8ValueImpl(Kind::kOther);
}

JSCValue* ToJSCValue(CefRefPtr<CefV8Value> value, JSCContext* context) {
  if (!value || !context)
    return nullptr;
  return static_cast<CefV8ValueImpl*>(value.get())->ToJSC(context);
}

}  // namespace cef_internal

using cef_internal::CefV8ValueImpl;

// static
CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() {
  return new CefV8ValueImpl(CefV8ValueImpl::Kind::kUndefined);
}

// static
CefRefPtr<CefV8Value> CefV8Value::CreateNull() {
  return new CefV8ValueImpl(CefV8ValueImpl::Kind::kNull);
}

// static
CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) {
  CefRefPtr<CefV8ValueImpl> created =
      new CefV8ValueImpl(CefV8ValueImpl::Kind::kBool);
  created->set_bool(value);
  return created.get();
}

// static
CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32 value) {
  return new CefV8ValueImpl(CefV8ValueImpl::Kind::kInt, value);
}

// static
CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32 value) {
  return new CefV8ValueImpl(CefV8ValueImpl::Kind::kUInt, value);
}

// static
CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value) {
  return new CefV8ValueImpl(CefV8ValueImpl::Kind::kDouble, value);
}

// static
CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value) {
  return new CefV8ValueImpl(value.ToString());
}

// static
CefRefPtr<CefV8Value> CefV8Value::CreateObject(
    CefRefPtr<CefV8Accessor> accessor) {
  std::shared_ptr<cef_internal::V8ContextState> state =
      cef_internal::CurrentV8ContextState();
  if (accessor || !state || !state->valid)
    return nullptr;
  return cef_internal::NewObjectIn(
             jsc_value_new_object(state->context, nullptr, nullptr))
      .get();
}

// static
CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length) {
  std::shared_ptr<cef_internal::V8ContextState> state =
      cef_internal::CurrentV8ContextState();
  if (!state || !state->valid || length < 0)
    return nullptr;
  JSCValue* array = jsc_value_new_array(state->context, G_TYPE_NONE);
  JSCValue* size = jsc_value_new_number(state->context, length);
  jsc_value_object_set_property(array, "length", size);
  g_object_unref(size);
  return cef_internal::NewObjectIn(array).get();
}
