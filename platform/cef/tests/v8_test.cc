// The V8 API over JavaScriptCore, in a context of its own (no page): V8's
// typing, the extension syntax and its call rules, properties and function
// calls, and handles of a released context.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/cef_v8.h"
#include "src/renderer/v8_extension.h"
#include "src/renderer/v8_impl.h"

namespace {

using cef_internal::V8ContextState;

// Records each call; answers as the test sets it.
class RecordingHandler : public CefV8Handler {
 public:
  // The call is recorded before on_execute runs, so a nested call made from there lands after its
  // outer one in calls. The answer and the exception text are handed over even when handled is
  // false, which lets a test check that both are ignored in that case.
  bool Execute(const CefString& name,
               CefRefPtr<CefV8Value> /*object*/,
               const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval,
               CefString& exception) override {
    calls.push_back(name.ToString() + "/" + std::to_string(arguments.size()));
    last_arguments = arguments;
    if (on_execute)
      on_execute(arguments);
    retval = answer;
    exception = throw_text;
    return handled;
  }

  std::vector<std::string> calls;
  // Keeps the argument handles after the call has returned, so a test can look into them once Eval
  // is done.
  CefV8ValueList last_arguments;
  // Runs inside Execute, while the calling script is still on the stack. A test may capture its
  // own locals by reference, because SetUp clears the hook before the next test can call the
  // handler.
  std::function<void(const CefV8ValueList&)> on_execute;
  // Execute's return value. With false, script gets undefined, whatever answer and throw_text
  // hold.
  bool handled = true;
  // A null answer reaches script as undefined.
  CefRefPtr<CefV8Value> answer;
  // Empty means that nothing is thrown; with "refused", script catches an Error with that message.
  std::string throw_text;
  IMPLEMENT_REFCOUNTING(RecordingHandler);
};

// The native declarations stand inside functions, so Call and Many are no globals and script
// reaches them through probe. The wrappers forward their named parameters: probe.call(1) passes 1
// and undefined, which makes two arguments, while probe.many(1, 2, 3, 4, 5) drops the 5 and passes
// four.
const char kExtension[] =
    "var probe;\n"
    "if (!probe) probe = {};\n"
    "(function() {\n"
    "  probe.call = function(a, b) { native function Call(a, b);"
    " return Call(a, b); };\n"
    "  probe.many = function(a, b, c, d) { native function Many();"
    " return Many(a, b, c, d); };\n"
    "})();\n";

// The function's static makes the registration happen once for the whole process, on the first
// test that asks. The static reference keeps the handler alive, so the plain pointer handed out is
// borrowed and must not be released by the caller.
RecordingHandler* Handler() {
  static CefRefPtr<RecordingHandler> handler = []() {
    CefRefPtr<RecordingHandler> made = new RecordingHandler();
    EXPECT_TRUE(CefRegisterExtension("v8/probe", kExtension, made.get()));
    return made;
  }();
  return handler.get();
}

// Gives each test a fresh context with the probe extension installed and already entered. The
// handler and the virtual machine are shared by the tests, so whatever a test sets on the handler
// has to be reset in SetUp.
class V8Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // This has to come before InstallExtensions below, since the first call is what registers the
    // extension.
    handler_ = Handler();
    handler_->calls.clear();
    handler_->handled = true;
    handler_->answer = nullptr;
    handler_->throw_text.clear();
    handler_->on_execute = nullptr;
    // One virtual machine for every test, never freed: its end runs the
    // engine's own copy of shared_ptr code, which the sanitizer's type
    // checks take for ours.
    static JSCVirtualMachine* machine = jsc_virtual_machine_new();
    engine_ = jsc_context_new_with_virtual_machine(machine);
    state_ = cef_internal::CreateV8ContextState(engine_, nullptr, nullptr);
    cef_internal::InstallExtensions(state_);
    context_ = cef_internal::WrapV8Context(state_);
    // CreateObject(nullptr) and CreateArray in the tests rely on a context being entered. The
    // assertion keeps the test body from running without one.
    ASSERT_TRUE(context_->Enter());
  }
  // A test may have invalidated the state itself, so Exit must still succeed on a released context
  // and a second invalidation must do no harm. The engine context is given up last, after the
  // handles and the state that refer to it.
  void TearDown() override {
    EXPECT_TRUE(context_->Exit());
    cef_internal::InvalidateV8ContextState(state_);
    context_ = nullptr;
    state_.reset();
    g_object_unref(engine_);
  }

  // The evaluation returns a reference that belongs to the caller, and it is dropped here, so the
  // wrapper must hold one of its own. The length of -1 makes the engine read up to the first NUL;
  // a script that needs one in a string writes it as an escape.
  CefRefPtr<CefV8Value> Eval(const std::string& script) {
    JSCValue* value = jsc_context_evaluate(engine_, script.c_str(), -1);
    CefRefPtr<CefV8Value> wrapped = cef_internal::WrapJSCValue(value, state_);
    g_object_unref(value);
    return wrapped;
  }
  // Meant for scripts whose result is a string. That is why the tests ask for "typeof ..." where
  // they expect undefined.
  std::string EvalText(const std::string& script) {
    return Eval(script)->GetStringValue().ToString();
  }
  // Defines a global of this name, so that a later Eval can use the handle's object as a variable.
  void Set(const std::string& name, CefRefPtr<CefV8Value> value) {
    ASSERT_TRUE(context_->GetGlobal()->SetValue(name, value,
                                                V8_PROPERTY_ATTRIBUTE_NONE));
  }

  RecordingHandler* handler_ = nullptr;
  JSCContext* engine_ = nullptr;
  std::shared_ptr<V8ContextState> state_;
  CefRefPtr<CefV8Context> context_;
};

// A number from script counts as an int if it is whole, lies between -2147483648 and 4294967295
// and is not -0. Both integer getters then give the low 32 bits: 3000000000 reads as 3000000000 -
// 4294967296 = -1294967296 through GetIntValue, and -1 reads as 4294967295 through GetUIntValue.
// Outside that range both give 0 and do not clamp.
TEST_F(V8Test, NumbersAreTypedAsV8Does) {
  struct Case {
    const char* script;
    bool is_int;
    int32 int_value;
    uint32 uint_value;
    double double_value;
  };
  const Case cases[] = {
      {"3", true, 3, 3u, 3.0},
      {"-1", true, -1, 4294967295u, -1.0},
      {"2147483647", true, 2147483647, 2147483647u, 2147483647.0},
      {"-2147483648", true, INT32_MIN, 2147483648u, -2147483648.0},
      {"2147483648", true, INT32_MIN, 2147483648u, 2147483648.0},
      {"3000000000", true, -1294967296, 3000000000u, 3000000000.0},
      {"4294967295", true, -1, 4294967295u, 4294967295.0},
      {"4294967296", false, 0, 0u, 4294967296.0},
      {"-2147483649", false, 0, 0u, -2147483649.0},
      {"1.5", false, 0, 0u, 1.5},
      {"-0", false, 0, 0u, -0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    CefRefPtr<CefV8Value> value = Eval(c.script);
    EXPECT_EQ(c.is_int, value->IsInt());
    EXPECT_EQ(c.is_int, value->IsUInt());
    EXPECT_TRUE(value->IsDouble());
    EXPECT_FALSE(value->IsObject());
    EXPECT_EQ(c.int_value, value->GetIntValue());
    EXPECT_EQ(c.uint_value, value->GetUIntValue());
    EXPECT_EQ(c.double_value, value->GetDoubleValue());
  }
  EXPECT_FALSE(Eval("NaN")->IsInt());
  EXPECT_FALSE(Eval("Infinity")->IsInt());
  // A value made by the API keeps the kind it was made with: CreateDouble(3.0) is no int, although
  // the script literal 3 is.
  EXPECT_TRUE(CefV8Value::CreateUInt(5)->IsInt());
  EXPECT_FALSE(CefV8Value::CreateDouble(3.0)->IsInt());
}

// Dates are no objects here, while arrays and functions are both themselves and objects. A boxed
// string is an object and not a string, and a symbol answers no to all eight tests.
TEST_F(V8Test, KindsOfValues) {
  struct Case {
    const char* script;
    const char* kinds;  // the Is* tests that hold
  };
  const Case cases[] = {
      {"undefined", "undefined"},
      {"null", "null"},
      {"true", "bool"},
      {"'text'", "string"},
      {"new String('boxed')", "object"},
      {"new Date(0)", "date"},
      {"({})", "object"},
      {"[1, 2]", "object array"},
      {"(function() {})", "object function"},
      {"Symbol('s')", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    CefRefPtr<CefV8Value> v = Eval(c.script);
    std::string kinds;
    // Joins the words in the order of the calls below, so a case that expects two has to name them
    // in that order, as in "object array".
    auto add = [&](bool holds, const char* word) {
      if (holds)
        kinds += (kinds.empty() ? "" : " ") + std::string(word);
    };
    add(v->IsUndefined(), "undefined");
    add(v->IsNull(), "null");
    add(v->IsBool(), "bool");
    add(v->IsString(), "string");
    add(v->IsObject(), "object");
    add(v->IsDate(), "date");
    add(v->IsArray(), "array");
    add(v->IsFunction(), "function");
    EXPECT_EQ(c.kinds, kinds);
  }
  // A page that fakes a date's tag is not taken for one.
  EXPECT_FALSE(Eval("({[Symbol.toStringTag]: 'Date'})")->IsDate());
  // The length is given because the plain constructor would stop at the NUL and compare only "a".
  EXPECT_EQ(std::string("a\0b", 3),
            Eval("'a\\0b'")->GetStringValue().ToString());
}

TEST_F(V8Test, NativeFunctionsFollowTheCallRules) {
  // The declared parameters do not limit what the handler sees.
  EXPECT_EQ("undefined", EvalText("typeof probe.many(1, 2, 3, 4, 5)"));
  // SetUp emptied the list, so this counts the calls of this test alone.
  ASSERT_EQ(1u, handler_->calls.size());
  EXPECT_EQ("Many/4", handler_->calls[0]);

  handler_->answer = CefV8Value::CreateString("ok");
  EXPECT_EQ("ok", EvalText("probe.call(1)"));
  // The answer is still "ok" from above; undefined shows that it is dropped when the handler
  // declines the call.
  handler_->handled = false;
  EXPECT_EQ("undefined", EvalText("typeof probe.call(1)"));
  // Unhandled, an exception text is not thrown either.
  handler_->throw_text = "refused";
  EXPECT_EQ("undefined", EvalText("typeof probe.call(1)"));
  handler_->handled = true;
  EXPECT_EQ("Error: refused",
            EvalText("try { probe.call(1); 'no' } catch (e) {"
                     " e.constructor.name + ': ' + e.message }"));
  handler_->throw_text.clear();
  handler_->answer = nullptr;
  EXPECT_EQ("undefined", EvalText("typeof probe.call()"));
  // No argument was given, yet the wrapper passes both of its parameters, each undefined, so the
  // handler counts two.
  EXPECT_EQ("Call/2", handler_->calls.back());
  // The dispatcher is not a property a page can enumerate or replace.
  EXPECT_EQ("", EvalText("Object.keys(globalThis).filter("
                         "k => k.indexOf('__cef') == 0).join()"));
}

// Values must cross from script to the handler without a detour through text or JSON, which would
// lose the undefined inside the array. 2147483648 is one above the largest int32 and so reads as
// INT32_MIN.
TEST_F(V8Test, ArgumentsKeepTheirKinds) {
  Eval("probe.call(2147483648, {a: [1, undefined, 'x']})");
  ASSERT_EQ(2u, handler_->last_arguments.size());
  EXPECT_EQ(INT32_MIN, handler_->last_arguments[0]->GetIntValue());
  CefRefPtr<CefV8Value> object = handler_->last_arguments[1];
  ASSERT_TRUE(object->IsObject());
  CefRefPtr<CefV8Value> list = object->GetValue("a");
  ASSERT_TRUE(list->IsArray());
  EXPECT_EQ(3, list->GetArrayLength());
  EXPECT_TRUE(list->GetValue(1)->IsUndefined());
  EXPECT_EQ("x", list->GetValue(2)->GetStringValue().ToString());
}

// GetKeys follows the order of a for-in loop: integer keys ascending, then the others as inserted,
// then those of the prototype. In the literal, __proto__ sets the prototype and so adds no key of
// its own.
TEST_F(V8Test, PropertiesAndKeys) {
  CefRefPtr<CefV8Value> object = Eval(
      "({b: 1, a: 2, 2: 3, 1: 4, __proto__: {inherited: 5},"
      " get bad() { throw new Error('getter'); }})");
  std::vector<CefString> keys;
  ASSERT_TRUE(object->GetKeys(keys));
  std::string joined;
  for (const CefString& key : keys)
    joined += key.ToString() + ",";
  EXPECT_EQ("1,2,b,a,bad,inherited,", joined);
  EXPECT_TRUE(object->HasValue("inherited"));
  EXPECT_FALSE(object->HasValue("missing"));
  // Two outcomes to keep apart: a missing property gives a handle whose value is undefined, while
  // a getter that throws gives a null handle. Callers have to check for null before using the
  // result.
  CefRefPtr<CefV8Value> missing = object->GetValue("missing");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->IsUndefined());
  EXPECT_FALSE(object->GetValue("bad"));
  // The getter's exception went nowhere.
  EXPECT_EQ(nullptr, jsc_context_get_exception(engine_));

  // A key with a lone surrogate is handed out with U+FFFD in its place, and
  // its value is read by that form; the key that form spells stays its own.
  CefRefPtr<CefV8Value> odd =
      Eval("({'a\\uD800': 1, 'a\\uFFFD': 2, get 'b\\uDC00'() { return 3; }})");
  // The vector still holds the six keys from above, so a size of three also shows that GetKeys
  // replaces what it is given.
  ASSERT_TRUE(odd->GetKeys(keys));
  ASSERT_EQ(3u, keys.size());
  EXPECT_EQ(u"a\uFFFD", keys[0].ToString16());
  // The first two keys read alike once the surrogate is replaced. The lookup must give 1, the
  // value of the key with the surrogate, and not 2.
  EXPECT_EQ(1, odd->GetValue(keys[0])->GetIntValue());
  EXPECT_EQ(u"b\uFFFD", keys[2].ToString16());
  EXPECT_EQ(3, odd->GetValue(keys[2])->GetIntValue());
  // Without a surrogate key in the way, the same spelling must find the real U+FFFD key.
  CefRefPtr<CefV8Value> plain = Eval("({'a\\uFFFD': 2})");
  ASSERT_TRUE(plain->GetKeys(keys));
  EXPECT_EQ(2, plain->GetValue(keys[0])->GetIntValue());

  CefRefPtr<CefV8Value> made = CefV8Value::CreateObject(nullptr);
  ASSERT_TRUE(made);
  // Read-only forbids assignment and nothing else. In the script below, the plain assignment is
  // ignored and leaves 7, strict mode throws a TypeError, the key is still enumerated and delete
  // succeeds.
  EXPECT_TRUE(made->SetValue("fixed", CefV8Value::CreateInt(7),
                             V8_PROPERTY_ATTRIBUTE_READONLY));
  Set("made", made);
  EXPECT_EQ("7,fixed,TypeError,true",
            EvalText("made.fixed = 9; [made.fixed, Object.keys(made),"
                     " (function() { 'use strict'; try { made.fixed = 10; }"
                     " catch (e) { return e.name; } })(),"
                     " delete made.fixed].join()"));

  // The array starts with two empty slots. One is filled through the handle and the other by
  // script, and the join sees both because they work on the same object.
  CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(2);
  ASSERT_TRUE(array);
  EXPECT_EQ(2, array->GetArrayLength());
  EXPECT_TRUE(array->SetValue(0, CefV8Value::CreateString("first")));
  Set("array", array);
  EXPECT_EQ("first,second", EvalText("array[1] = 'second'; array.join()"));
}

TEST_F(V8Test, FunctionsRunWithTheGlobalReceiverAndSwallowExceptions) {
  // With a null receiver, this is the global object; any other receiver would make the function
  // return 'other'.
  CefRefPtr<CefV8Value> receiver =
      Eval("(function(x) { return this === globalThis ? x : 'other'; })");
  CefRefPtr<CefV8Value> result =
      receiver->ExecuteFunction(nullptr, {CefV8Value::CreateInt(5)});
  ASSERT_TRUE(result);
  EXPECT_EQ(5, result->GetIntValue());

  CefRefPtr<CefV8Value> own = Eval("({tag: 'own'})");
  result = Eval("(function() { return this.tag; })")
               ->ExecuteFunction(own, CefV8ValueList());
  ASSERT_TRUE(result);
  EXPECT_EQ("own", result->GetStringValue().ToString());

  CefRefPtr<CefV8Value> thrower = Eval("(function() { throw 1; })");
  // A throwing function gives a null handle, and no exception may stay pending in the engine,
  // where it could disturb the next evaluation.
  EXPECT_FALSE(thrower->ExecuteFunction(nullptr, CefV8ValueList()));
  EXPECT_EQ(nullptr, jsc_context_get_exception(engine_));

  // A function that calls back into the handler, which calls script again.
  CefRefPtr<CefV8Value> inner = Eval("(function() { return 'inner'; })");
  std::string inner_result;
  // This runs three levels deep: ExecuteFunction calls script, which calls the handler, which
  // calls ExecuteFunction again. The result is turned into text here because the inner call may
  // give a null handle.
  handler_->on_execute = [&](const CefV8ValueList&) {
    CefRefPtr<CefV8Value> r = inner->ExecuteFunction(nullptr, {});
    inner_result = r ? r->GetStringValue().ToString() : "null";
  };
  Eval("(function() { probe.call(); })")
      ->ExecuteFunction(nullptr, CefV8ValueList());
  EXPECT_EQ("inner", inner_result);
}

// Strings are handed to the engine as C strings where that reads the same;
// every argument list must arrive as it does by the general way, which a
// receiver takes.
TEST_F(V8Test, ArgumentListsArriveTheSameEitherWay) {
  // Describes what arrived as text: whether this is the global object, the argument count, then
  // type and content of each one. Strings are listed by code point, so a difference in encoding
  // shows up; an emoji is one number, 128512, and not two surrogates.
  CefRefPtr<CefV8Value> describe = Eval(
      "(function() {"
      "  return [this === globalThis, arguments.length].concat("
      "      Array.prototype.map.call(arguments, function(v) {"
      "        return typeof v + ':' + (typeof v == 'string' ?"
      "            Array.from(v, function(c) { return c.codePointAt(0); })"
      "                .join('.') : JSON.stringify(v));"
      "      })).join('|');"
      "})");
  CefRefPtr<CefV8Value> object = Eval("({x: [1]})");
  auto text = [](const std::string& utf8) {
    return CefV8Value::CreateString(utf8);
  };
  // Nine strings, one more than eight; the last case passes them all.
  CefV8ValueList many;
  for (int i = 0; i < 9; ++i)
    many.push_back(text(std::to_string(i)));
  struct Case {
    const char* what;
    CefV8ValueList arguments;
    std::string expected;  // empty: only the same either way
  };
  const Case cases[] = {
      {"none", {}, "true|0"},
      {"plain", {text("ab")}, "true|1|string:97.98"},
      {"beyond ASCII",
       {text("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80")},
       "true|1|string:233.8364.128512"},
      {"with a NUL byte",
       {text(std::string("a\0b", 3)), text("c")},
       "true|2|string:97.0.98|string:99"},
      {"a lone surrogate",
       {CefV8Value::CreateString(CefString(u"x\xd800"))},
       "true|1|string:120.65533"},
      {"a page's lone surrogate", {Eval("'\\ud800y'")}, ""},
      {"mixed",
       {CefV8Value::CreateInt(-1), text(""), object, CefV8Value::CreateNull(),
        CefV8Value::CreateUndefined(), CefV8Value::CreateBool(true),
        CefV8Value::CreateDouble(1.5), text("z")},
       "true|8|number:-1|string:|object:{\"x\":[1]}|object:null|"
       "undefined:undefined|boolean:true|number:1.5|string:122"},
      {"more than eight", many, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A null receiver and the global object give the function the same this, so the two
    // descriptions can be compared whole, including their first field.
    CefRefPtr<CefV8Value> direct =
        describe->ExecuteFunction(nullptr, c.arguments);
    CefRefPtr<CefV8Value> general =
        describe->ExecuteFunction(context_->GetGlobal(), c.arguments);
    ASSERT_TRUE(direct);
    ASSERT_TRUE(general);
    EXPECT_EQ(general->GetStringValue().ToString(),
              direct->GetStringValue().ToString());
    if (!c.expected.empty()) {
      EXPECT_EQ(c.expected, direct->GetStringValue().ToString());
    }
  }
  // Exceptions are swallowed this way too.
  EXPECT_FALSE(Eval("(function(s) { throw s; })")
                   ->ExecuteFunction(nullptr, {text("thrown")}));
  EXPECT_EQ(nullptr, jsc_context_get_exception(engine_));
}

TEST_F(V8Test, HandlesOfAReleasedContextAreInvalid) {
  CefRefPtr<CefV8Value> function = Eval("(function() { return 1; })");
  // A second handle on the same state. The two must stay the same context for IsSame even after
  // the state has been invalidated.
  CefRefPtr<CefV8Context> same = cef_internal::WrapV8Context(state_);
  EXPECT_TRUE(same->IsSame(context_));
  cef_internal::InvalidateV8ContextState(state_);
  EXPECT_TRUE(same->IsSame(context_));
  EXPECT_FALSE(context_->IsValid());
  EXPECT_FALSE(function->IsValid());
  EXPECT_FALSE(function->IsFunction());
  EXPECT_FALSE(function->ExecuteFunction(nullptr, CefV8ValueList()));
  // The released context is still the entered one here, so this shows that being entered is not
  // enough to create an object.
  EXPECT_FALSE(CefV8Value::CreateObject(nullptr));
  // Primitives need no context.
  EXPECT_TRUE(CefV8Value::CreateInt(1)->IsValid());
}

// The rewriter appends each new name to the list and puts its index into the generated call. Known
// is there beforehand and keeps 0, A and B become 1 and 2, and the second A gets 1 again. The list
// must therefore be kept between scripts that share the dispatcher. Parameter lists are carried
// over as written.
TEST(V8Rewrite, DeclarationsBecomeFunctionsOfTheSameName) {
  // A name declared again, in another scope, is the same native function.
  std::vector<std::string> names = {"Known"};
  EXPECT_EQ(
      "f(); function A(x, y) { return N(1, arguments); } "
      "function B( ) { return N(2, arguments); } "
      "function A(z) { return N(1, arguments); } "
      "function Known() { return N(0, arguments); }",
      cef_internal::RewriteNativeDeclarations(
          "f(); native function A(x, y); native  function B ( ) ; "
          "native function A(z); native function Known();",
          "N", &names));
  EXPECT_EQ((std::vector<std::string>{"Known", "A", "B"}), names);
}

}  // namespace
