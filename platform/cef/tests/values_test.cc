/*
 * Checks the tree of dictionaries, lists, binaries and single values, and above all how handles
 * relate to the data behind them. A container made by Create is free; setting it into another
 * container moves its data there and leaves the old handle invalid, while data that already has an
 * owner is copied. Getters of containers give references into the tree, which show later changes
 * and turn invalid when their data is replaced, removed or released. Simple values are copied in
 * both directions. An invalid handle answers with fallbacks and refuses writes, so most tests look
 * at a handle both before and after the step that should end it.
 */
#include "include/cef_values.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "src/common/values_internal.h"

namespace {

// The size is passed along, so NUL bytes are kept. An empty string would give a null reference, as
// Create does for size zero.
CefRefPtr<CefBinaryValue> Bytes(const std::string& bytes) {
  return CefBinaryValue::Create(bytes.data(), bytes.size());
}

// What every getter gives for one stored entry.
struct Expected {
  cef_value_type_t type;
  bool b;
  int i;
  double d;
  std::string s;
  // Whether the getter of that kind returns a reference at all; for a type that does not match it
  // returns null.
  bool binary, dictionary, list;
};

// Holds one entry in two forms, so that a dictionary and a list can be held to the same
// expectations.
struct StoredCase {
  const char* name;
  // Stores the entry under "k" / at index 0; null leaves it missing.
  std::function<void(CefRefPtr<CefDictionaryValue>)> put_dict;
  std::function<void(CefRefPtr<CefListValue>)> put_list;
  Expected expected;
};

// The values are picked so that a conversion would show: the string "12" must not read as the int
// 12, the double 2.0 not as the int 2, and true not as 1. Each row expects a non-default answer
// from the getter of its own type at most.
std::vector<StoredCase> StoredCases() {
  return {
      {"missing",
       nullptr,
       nullptr,
       {VTYPE_INVALID, false, 0, 0.0, "", false, false, false}},
      {"null",
       [](auto d) { d->SetNull("k"); },
       [](auto l) { l->SetNull(0); },
       {VTYPE_NULL, false, 0, 0.0, "", false, false, false}},
      {"bool",
       [](auto d) { d->SetBool("k", true); },
       [](auto l) { l->SetBool(0, true); },
       {VTYPE_BOOL, true, 0, 0.0, "", false, false, false}},
      {"int",
       [](auto d) { d->SetInt("k", -7); },
       [](auto l) { l->SetInt(0, -7); },
       {VTYPE_INT, false, -7, 0.0, "", false, false, false}},
      {"double",
       [](auto d) { d->SetDouble("k", 2.0); },
       [](auto l) { l->SetDouble(0, 2.0); },
       {VTYPE_DOUBLE, false, 0, 2.0, "", false, false, false}},
      {"string",
       [](auto d) { d->SetString("k", "12"); },
       [](auto l) { l->SetString(0, "12"); },
       {VTYPE_STRING, false, 0, 0.0, "12", false, false, false}},
      {"binary",
       [](auto d) { d->SetBinary("k", Bytes("1")); },
       [](auto l) { l->SetBinary(0, Bytes("1")); },
       {VTYPE_BINARY, false, 0, 0.0, "", true, false, false}},
      {"dictionary",
       [](auto d) { d->SetDictionary("k", CefDictionaryValue::Create()); },
       [](auto l) { l->SetDictionary(0, CefDictionaryValue::Create()); },
       {VTYPE_DICTIONARY, false, 0, 0.0, "", false, true, false}},
      {"list",
       [](auto d) { d->SetList("k", CefListValue::Create()); },
       [](auto l) { l->SetList(0, CefListValue::Create()); },
       {VTYPE_LIST, false, 0, 0.0, "", false, false, true}},
  };
}

TEST(ValuesTest, GettersGiveFallbacksWithoutConversion) {
  for (const StoredCase& c : StoredCases()) {
    SCOPED_TRACE(c.name);
    const Expected& e = c.expected;

    CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
    if (c.put_dict)
      c.put_dict(dict);
    // A stored null counts as an entry: the key exists and has the type VTYPE_NULL. VTYPE_INVALID
    // is what a missing key gives.
    EXPECT_EQ(e.type != VTYPE_INVALID, dict->HasKey("k"));
    EXPECT_EQ(e.type, dict->GetType("k"));
    EXPECT_EQ(e.b, dict->GetBool("k"));
    EXPECT_EQ(e.i, dict->GetInt("k"));
    EXPECT_EQ(e.d, dict->GetDouble("k"));
    EXPECT_EQ(e.s, dict->GetString("k").ToString());
    EXPECT_EQ(e.binary, dict->GetBinary("k") != nullptr);
    EXPECT_EQ(e.dictionary, dict->GetDictionary("k") != nullptr);
    EXPECT_EQ(e.list, dict->GetList("k") != nullptr);
    // A missing key gives a null reference, while a stored null gives a CefValue of type
    // VTYPE_NULL. Callers can tell the two apart this way.
    CefRefPtr<CefValue> value = dict->GetValue("k");
    EXPECT_EQ(e.type != VTYPE_INVALID, value != nullptr);
    if (value) {
      EXPECT_EQ(e.type, value->GetType());
      EXPECT_EQ(e.b, value->GetBool());
      EXPECT_EQ(e.i, value->GetInt());
      EXPECT_EQ(e.d, value->GetDouble());
      EXPECT_EQ(e.s, value->GetString().ToString());
      EXPECT_EQ(e.binary, value->GetBinary() != nullptr);
      EXPECT_EQ(e.dictionary, value->GetDictionary() != nullptr);
      EXPECT_EQ(e.list, value->GetList() != nullptr);
    }

    // The same through a list; a missing entry is an index past the end.
    CefRefPtr<CefListValue> list = CefListValue::Create();
    // Writing index 0 of an empty list makes it one element long, which the size check below
    // relies on.
    if (c.put_list)
      c.put_list(list);
    EXPECT_EQ(e.type != VTYPE_INVALID ? 1u : 0u, list->GetSize());
    EXPECT_EQ(e.type, list->GetType(0));
    EXPECT_EQ(e.b, list->GetBool(0));
    EXPECT_EQ(e.i, list->GetInt(0));
    EXPECT_EQ(e.d, list->GetDouble(0));
    EXPECT_EQ(e.s, list->GetString(0).ToString());
    EXPECT_EQ(e.binary, list->GetBinary(0) != nullptr);
    EXPECT_EQ(e.dictionary, list->GetDictionary(0) != nullptr);
    EXPECT_EQ(e.list, list->GetList(0) != nullptr);
    EXPECT_EQ(e.type != VTYPE_INVALID, list->GetValue(0) != nullptr);
    // Index 1 is past the end in every case, since a list here has one element or none.
    EXPECT_EQ(VTYPE_INVALID, list->GetType(1));
    EXPECT_EQ(nullptr, list->GetValue(1));
  }
}

// Keys come back sorted by their UTF-8 bytes, whatever the order of insertion. U+E000 starts with
// EE and U+1F600 with F0, so U+E000 comes first; in UTF-16 the second would start with D83D and
// precede E000. The empty string is a key like any other and sorts to the front.
TEST(ValuesTest, KeysAreLiteralAndEnumerateInUtf8ByteOrder) {
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  // U+E000 and U+1F600 order one way in UTF-8 and the other way in UTF-16.
  const std::vector<std::string> inserted = {
      "\xF0\x9F\x98\x80",     "\xEE\x80\x80", "b", "a", "B",
      "icons/tessaline.icns", "1.9.2",        "1", "",  "\xC3\xA9"};
  // Each key stores its position in the list above, so "icons/tessaline.icns" holds 5 and "1.9.2"
  // holds 6.
  for (size_t i = 0; i < inserted.size(); ++i)
    EXPECT_TRUE(dict->SetInt(inserted[i], static_cast<int>(i)));

  CefDictionaryValue::KeyList keys;
  ASSERT_TRUE(dict->GetKeys(keys));
  std::vector<std::string> got;
  for (const CefString& key : keys)
    got.push_back(key.ToString());
  const std::vector<std::string> expected = {"",
                                             "1",
                                             "1.9.2",
                                             "B",
                                             "a",
                                             "b",
                                             "icons/tessaline.icns",
                                             "\xC3\xA9",
                                             "\xEE\x80\x80",
                                             "\xF0\x9F\x98\x80"};
  EXPECT_EQ(expected, got);

  // Dots and slashes are plain characters, not paths.
  EXPECT_EQ(6, dict->GetInt("1.9.2"));
  // If dots split a key into a path, "1.9" would exist as a dictionary of its own, and so would
  // "icons" if slashes did.
  EXPECT_FALSE(dict->HasKey("1.9"));
  EXPECT_EQ(VTYPE_INVALID, dict->GetType("icons"));
  EXPECT_EQ(5, dict->GetInt("icons/tessaline.icns"));

  // A later Set replaces the value and its type.
  EXPECT_TRUE(dict->SetString("1.9.2", "x"));
  EXPECT_EQ(VTYPE_STRING, dict->GetType("1.9.2"));
  // Replacing an entry leaves the count as it was. The second Remove below finds nothing and says
  // so.
  EXPECT_EQ(inserted.size(), dict->GetSize());
  EXPECT_TRUE(dict->Remove("1.9.2"));
  EXPECT_FALSE(dict->Remove("1.9.2"));
  EXPECT_EQ(inserted.size() - 1, dict->GetSize());
}

TEST(ValuesTest, ContainerGettersReturnLiveReferences) {
  CefRefPtr<CefDictionaryValue> root = CefDictionaryValue::Create();
  root->SetDictionary("child", CefDictionaryValue::Create());
  root->SetList("items", CefListValue::Create());

  // The dictionaries and lists created above were moved into root, so they have to be fetched
  // again to be changed.
  CefRefPtr<CefDictionaryValue> child = root->GetDictionary("child");
  EXPECT_TRUE(child->IsOwned());
  EXPECT_FALSE(root->IsOwned());
  EXPECT_TRUE(child->SetInt("x", 1));
  // Fetching the child a second time gives another handle on the same data, so the write through
  // the first one is seen. IsSame compares that data and not the handles.
  EXPECT_EQ(1, root->GetDictionary("child")->GetInt("x"));
  EXPECT_TRUE(child->IsSame(root->GetDictionary("child")));

  CefRefPtr<CefListValue> items = root->GetList("items");
  EXPECT_TRUE(items->SetString(0, "a"));
  EXPECT_EQ("a", root->GetList("items")->GetString(0).ToString());

  // A CefValue of a container refers into it too; one of a simple type is a
  // copy.
  CefRefPtr<CefValue> child_value = root->GetValue("child");
  EXPECT_TRUE(child_value->GetDictionary()->SetInt("y", 2));
  EXPECT_EQ(2, child->GetInt("y"));
  root->SetInt("n", 1);
  CefRefPtr<CefValue> n = root->GetValue("n");
  // Changes the copy that GetValue gave out; the entry in root stays 1.
  EXPECT_TRUE(n->SetInt(5));
  EXPECT_EQ(1, root->GetInt("n"));
}

// Each case leaves `ref`, a reference into `root`, without data.
TEST(ValuesTest, ReferencesBecomeInvalidWhenTheirDataGoes) {
  struct Case {
    const char* name;
    // The reference is taken to root["outer"]["child"] instead of
    // root["child"].
    bool in_outer;
    // Takes root by reference, so that a case can release the tree by clearing the test's own
    // pointer.
    std::function<void(CefRefPtr<CefDictionaryValue>& root)> act;
  } cases[] = {
      {"parent released", false, [](auto& root) { root = nullptr; }},
      {"entry replaced", false, [](auto& root) { root->SetInt("child", 1); }},
      {"entry replaced by a dictionary", false,
       [](auto& root) {
         root->SetDictionary("child", CefDictionaryValue::Create());
       }},
      {"entry removed", false, [](auto& root) { root->Remove("child"); }},
      {"parent cleared", false, [](auto& root) { root->Clear(); }},
      {"grandparent entry replaced", true,
       [](auto& root) { root->SetNull("outer"); }},
      {"grandparent released", true, [](auto& root) { root = nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CefRefPtr<CefDictionaryValue> root = CefDictionaryValue::Create();
    CefRefPtr<CefDictionaryValue> built = CefDictionaryValue::Create();
    built->SetString("s", "text");
    built->SetList("l", CefListValue::Create());
    // The copy has to be made before built is set below, since that moves its data away and leaves
    // built invalid. Both places then hold equal but separate children.
    root->SetDictionary("child", built->Copy(false));
    root->SetDictionary("outer", CefDictionaryValue::Create());
    root->GetDictionary("outer")->SetDictionary("child", built);

    const char* parent =
        std::string(c.name).find("grandparent") == 0 ? "outer" : nullptr;
    CefRefPtr<CefDictionaryValue> ref =
        parent ? root->GetDictionary(parent)->GetDictionary("child")
               : root->GetDictionary("child");
    // Together with ref, these cover a list nested below the child and a CefValue on the child
    // itself. All three depend on the same data and have to go together.
    CefRefPtr<CefListValue> nested = ref->GetList("l");
    CefRefPtr<CefValue> as_value =
        parent ? root->GetDictionary(parent)->GetValue("child")
               : root->GetValue("child");
    // Without this check, a reference that was invalid from the start would pass everything below.
    ASSERT_TRUE(ref->IsValid());

    c.act(root);

    // The first round looks right after the change and the second after root is released as well.
    // An invalid handle has to stay invalid and must not touch memory that is gone by then.
    for (int i = 0; i < 2; ++i) {
      EXPECT_FALSE(ref->IsValid());
      EXPECT_FALSE(ref->IsOwned());
      EXPECT_EQ(0u, ref->GetSize());
      EXPECT_EQ("", ref->GetString("s").ToString());
      EXPECT_EQ(VTYPE_INVALID, ref->GetType("s"));
      EXPECT_FALSE(ref->HasKey("s"));
      EXPECT_EQ(nullptr, ref->GetList("l"));
      // There is nothing to copy, so the result is null and not an empty dictionary.
      EXPECT_EQ(nullptr, ref->Copy(false));
      EXPECT_FALSE(ref->SetInt("x", 1));
      EXPECT_FALSE(ref->SetDictionary("d", CefDictionaryValue::Create()));
      EXPECT_FALSE(ref->Remove("s"));
      EXPECT_FALSE(ref->Clear());
      CefDictionaryValue::KeyList keys;
      EXPECT_FALSE(ref->GetKeys(keys));
      EXPECT_TRUE(keys.empty());
      EXPECT_FALSE(nested->IsValid());
      // Writing past the end would normally grow the list; an invalid one refuses and still
      // reports size zero.
      EXPECT_FALSE(nested->SetInt(0, 1));
      EXPECT_EQ(0u, nested->GetSize());
      EXPECT_FALSE(as_value->IsValid());
      // An invalid CefValue reports VTYPE_INVALID, unlike a fresh one, which is a valid null.
      EXPECT_EQ(VTYPE_INVALID, as_value->GetType());
      EXPECT_EQ(nullptr, as_value->GetDictionary());
      // Setting a new value does not revive a handle whose data has gone.
      EXPECT_FALSE(as_value->SetInt(1));
      // Dropping what is left of the tree changes nothing for them.
      root = nullptr;
    }
  }
}

TEST(ValuesTest, ListReferencesFollowTheirElementOrGoWithIt) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  for (int i = 0; i < 3; ++i) {
    CefRefPtr<CefDictionaryValue> element = CefDictionaryValue::Create();
    element->SetInt("i", i);
    // The index equals the current size, so each write appends. The element is moved in, which is
    // why the loop creates a new one every time.
    list->SetDictionary(i, element);
  }
  CefRefPtr<CefDictionaryValue> first = list->GetDictionary(0);
  CefRefPtr<CefDictionaryValue> last = list->GetDictionary(2);

  // Removing shifts the rest; a reference keeps its element, not its index.
  EXPECT_TRUE(list->Remove(0));
  EXPECT_FALSE(first->IsValid());
  EXPECT_EQ(2, last->GetInt("i"));
  // After the removal, the element with i = 2 sits at index 1. Two elements are left, so removing
  // index 2 fails.
  EXPECT_TRUE(last->IsSame(list->GetDictionary(1)));
  EXPECT_FALSE(list->Remove(2));

  // Cutting the list down to one element drops index 1, and with it the data that last refers to.
  EXPECT_TRUE(list->SetSize(1));
  EXPECT_FALSE(last->IsValid());
  EXPECT_EQ(1u, list->GetSize());
}

// Runs the same source through a dictionary, a list and a CefValue, once as a free container and
// once as a part of another one. The route must not matter; whether the source had an owner
// decides between move and copy.
TEST(ValuesTest, SetMovesFreeContainersAndCopiesOwnedOnes) {
  struct Case {
    const char* name;
    bool owned_source;
    // Inserts `source` into `target` and returns Set's answer.
    std::function<bool(CefRefPtr<CefDictionaryValue> target,
                       CefRefPtr<CefDictionaryValue> source)>
        set;
  } cases[] = {
      {"free into dictionary", false,
       [](auto t, auto s) { return t->SetDictionary("k", s); }},
      {"free into list", false,
       [](auto t, auto s) {
         t->SetList("k", CefListValue::Create());
         return t->GetList("k")->SetDictionary(0, s);
       }},
      {"free into value", false,
       [](auto t, auto s) {
         // Two steps, each under the same rule: the source goes into the fresh value, and the
         // value's contents then go into the target.
         CefRefPtr<CefValue> v = CefValue::Create();
         return v->SetDictionary(s) && t->SetValue("k", v);
       }},
      {"owned into dictionary", true,
       [](auto t, auto s) { return t->SetDictionary("k", s); }},
      {"owned into list", true,
       [](auto t, auto s) {
         t->SetList("k", CefListValue::Create());
         return t->GetList("k")->SetDictionary(0, s);
       }},
      {"owned through value", true,
       [](auto t, auto s) {
         CefRefPtr<CefValue> v = CefValue::Create();
         return v->SetDictionary(s) && t->SetValue("k", v);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CefRefPtr<CefDictionaryValue> holder = CefDictionaryValue::Create();
    CefRefPtr<CefDictionaryValue> source = CefDictionaryValue::Create();
    source->SetString("s", "v");
    source->SetList("l", CefListValue::Create());
    // Taken before the insertion, to see whether a reference into the source ends up in the target
    // or stays with the source.
    CefRefPtr<CefListValue> inner = source->GetList("l");
    if (c.owned_source) {
      // Moves the source into holder and fetches it again as a reference, which makes it owned.
      // The holder stays alive to the end of the round, so the source can become invalid only
      // through the insertion.
      holder->SetDictionary("src", source);
      source = holder->GetDictionary("src");
      inner = source->GetList("l");
    }
    CefRefPtr<CefDictionaryValue> target = CefDictionaryValue::Create();
    EXPECT_TRUE(c.set(target, source));

    // The list cases put the dictionary at index 0 of a list under "k"; the others store it under
    // "k" directly.
    CefRefPtr<CefDictionaryValue> inserted =
        target->GetType("k") == VTYPE_LIST
            ? target->GetList("k")->GetDictionary(0)
            : target->GetDictionary("k");
    ASSERT_TRUE(inserted);
    EXPECT_EQ("v", inserted->GetString("s").ToString());

    if (c.owned_source) {
      // A copy: both stay valid and independent.
      EXPECT_TRUE(source->IsValid());
      EXPECT_TRUE(source->SetInt("x", 1));
      EXPECT_FALSE(inserted->HasKey("x"));
      EXPECT_TRUE(inner->SetInt(0, 1));
      // The write to inner went to the source's list, so the copy's list is still empty.
      EXPECT_EQ(0u, inserted->GetList("l")->GetSize());
    } else {
      // Moved: the caller's handle is dead, while references into the
      // moved data follow it to its new place.
      EXPECT_FALSE(source->IsValid());
      EXPECT_FALSE(source->SetInt("x", 1));
      EXPECT_EQ("", source->GetString("s").ToString());
      EXPECT_FALSE(inserted->HasKey("x"));
      EXPECT_TRUE(inner->SetInt(0, 1));
      EXPECT_EQ(1, inserted->GetList("l")->GetInt(0));
      // The old handle does not count as the same as the data it once held, although that data
      // lives on in the target.
      EXPECT_FALSE(source->IsSame(inserted));
    }
  }
}

// A CefValue moves in free containers and gives out live references, just as dictionaries and
// lists do. A new one starts as a valid null.
TEST(ValuesTest, ValueHandlesFollowTheSameOwnershipRule) {
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  CefRefPtr<CefValue> value = CefValue::Create();
  EXPECT_EQ(VTYPE_NULL, value->GetType());
  EXPECT_TRUE(value->SetDictionary(dict));
  EXPECT_FALSE(dict->IsValid());
  CefRefPtr<CefDictionaryValue> live = value->GetDictionary();
  EXPECT_TRUE(live->SetInt("a", 1));
  EXPECT_EQ(1, value->GetDictionary()->GetInt("a"));

  // Replacing the value's contents ends references into the old ones.
  EXPECT_TRUE(value->SetString("s"));
  EXPECT_FALSE(live->IsValid());
  EXPECT_EQ("s", value->GetString().ToString());

  // A simple value is copied in and stays usable.
  CefRefPtr<CefDictionaryValue> target = CefDictionaryValue::Create();
  // The value holds a string at this point, so target gets a copy. Setting the value to 3
  // afterwards leaves "s" in target.
  EXPECT_TRUE(target->SetValue("s", value));
  EXPECT_TRUE(value->IsValid());
  EXPECT_TRUE(value->SetInt(3));
  EXPECT_EQ("s", target->GetString("s").ToString());

  // A value referring into a container lets go of it when set; the
  // container keeps its entry.
  target->SetList("l", CefListValue::Create());
  CefRefPtr<CefValue> ref = target->GetValue("l");
  EXPECT_TRUE(ref->IsOwned());
  // The handle turns into a free value of its own and no longer writes through to target. Code
  // that means to change the entry has to set it on the container.
  EXPECT_TRUE(ref->SetBool(true));
  EXPECT_FALSE(ref->IsOwned());
  EXPECT_EQ(VTYPE_LIST, target->GetType("l"));

  // A null reference is refused and leaves no entry behind, not even one of type null.
  EXPECT_FALSE(target->SetValue("n", nullptr));
  EXPECT_FALSE(target->HasKey("n"));
}

// Moving a container into itself or below itself would make a cycle that owns itself, so such a
// Set takes a copy. The copy shows the state before the Set: root held just n = 1, and that is
// what "self" holds.
TEST(ValuesTest, InsertingAContainerIntoItselfCopiesIt) {
  CefRefPtr<CefDictionaryValue> root = CefDictionaryValue::Create();
  root->SetInt("n", 1);
  EXPECT_TRUE(root->SetDictionary("self", root));
  EXPECT_TRUE(root->IsValid());
  EXPECT_EQ(1, root->GetDictionary("self")->GetInt("n"));

  root->SetDictionary("child", CefDictionaryValue::Create());
  CefRefPtr<CefDictionaryValue> child = root->GetDictionary("child");
  // Here root goes into its own descendant. The copy includes "self" and a "child" that is still
  // empty, since "up" is not there yet.
  EXPECT_TRUE(child->SetDictionary("up", root));
  EXPECT_TRUE(root->IsValid());
  EXPECT_TRUE(child->IsValid());
  EXPECT_TRUE(child->GetDictionary("up")->HasKey("self"));

  // Replacing an entry with a part of itself.
  CefRefPtr<CefDictionaryValue> self = root->GetDictionary("self");
  // The source lies inside the entry that it replaces, so it must be copied before the old entry
  // is destroyed. Afterwards the old child is gone, and the new one holds what "up" held,
  // including a "child" of its own.
  EXPECT_TRUE(root->SetDictionary("child", child->GetDictionary("up")));
  EXPECT_FALSE(child->IsValid());
  EXPECT_TRUE(root->GetDictionary("child")->HasKey("child"));

  CefRefPtr<CefListValue> list = CefListValue::Create();
  EXPECT_TRUE(list->SetList(0, list));
  EXPECT_TRUE(list->IsValid());
  EXPECT_EQ(1u, list->GetSize());
  // The inner list is empty, so the copy was taken before the write made the outer one grow.
  EXPECT_EQ(0u, list->GetList(0)->GetSize());
}

// Indices 0 to 2 did not exist when index 3 was written, and they become entries of type null.
// Growing with SetSize fills up the same way, and shrinking drops entries from the end.
TEST(ValuesTest, ListWritesPastTheEndPadWithNulls) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  EXPECT_TRUE(list->SetInt(3, 9));
  EXPECT_EQ(4u, list->GetSize());
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(VTYPE_NULL, list->GetType(i));
  EXPECT_EQ(9, list->GetInt(3));

  EXPECT_TRUE(list->SetSize(6));
  EXPECT_EQ(VTYPE_NULL, list->GetType(5));
  EXPECT_TRUE(list->SetSize(2));
  EXPECT_EQ(2u, list->GetSize());
  EXPECT_TRUE(list->Clear());
  EXPECT_EQ(0u, list->GetSize());
}

TEST(ValuesTest, BinaryOfSizeZeroIsAnEmptyReference) {
  const char data[] = "abcdef";
  // A size of zero gives null even with a good pointer, and a null pointer gives null even with a
  // size. Callers cannot store an empty binary and have to expect null from Create.
  EXPECT_EQ(nullptr, CefBinaryValue::Create(data, 0));
  EXPECT_EQ(nullptr, CefBinaryValue::Create(nullptr, 4));

  // Setting the empty reference neither adds an element nor crashes.
  CefRefPtr<CefListValue> list = CefListValue::Create();
  list->SetInt(0, 1);
  // Index 1 is the end of the list, where a successful write would append. The size stays at 1
  // because the refused Set does not pad either.
  EXPECT_FALSE(list->SetBinary(1, CefBinaryValue::Create(data, 0)));
  EXPECT_EQ(1u, list->GetSize());
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  EXPECT_FALSE(dict->SetBinary("b", nullptr));
  EXPECT_FALSE(dict->HasKey("b"));
  CefRefPtr<CefValue> value = CefValue::Create();
  EXPECT_FALSE(value->SetBinary(nullptr));
  EXPECT_EQ(VTYPE_NULL, value->GetType());
}

// GetData copies the smaller of the buffer size and what is left after the offset: a buffer of 10
// at offset 4 gets 6 - 4 = 2 bytes, "ef". An offset at or beyond the end gives 0; with 100, the
// subtraction must not wrap around to a huge count.
TEST(ValuesTest, BinaryGetDataCopiesFromTheOffset) {
  CefRefPtr<CefBinaryValue> binary = CefBinaryValue::Create("abcdef", 6);
  ASSERT_TRUE(binary);
  EXPECT_EQ(6u, binary->GetSize());
  struct Case {
    size_t buffer_size, offset, copied;
    std::string bytes;
  } cases[] = {
      {6, 0, 6, "abcdef"}, {10, 0, 6, "abcdef"}, {3, 0, 3, "abc"},
      {10, 4, 2, "ef"},    {10, 6, 0, ""},       {10, 100, 0, ""},
      {0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.buffer_size) + "@" +
                 std::to_string(c.offset));
    // Larger than the biggest buffer size in the cases, which is 10, so a case that asks for more
    // than 16 needs a larger array here.
    char buffer[16] = {};
    EXPECT_EQ(c.copied, binary->GetData(buffer, c.buffer_size, c.offset));
    // Compares just the bytes reported as copied; those after them are not part of the result.
    EXPECT_EQ(c.bytes, std::string(buffer, c.copied));
  }

  CefRefPtr<CefBinaryValue> copy = binary->Copy();
  EXPECT_TRUE(copy->IsEqual(binary));
  EXPECT_FALSE(copy->IsSame(binary));

  // Moved into a list when free; a reference afterwards reads the same bytes.
  CefRefPtr<CefListValue> list = CefListValue::Create();
  EXPECT_TRUE(list->SetBinary(0, binary));
  EXPECT_FALSE(binary->IsValid());
  EXPECT_EQ(0u, binary->GetSize());
  CefRefPtr<CefBinaryValue> ref = list->GetBinary(0);
  EXPECT_TRUE(ref->IsOwned());
  EXPECT_TRUE(ref->IsEqual(copy));
  // The list owned the bytes, so releasing it ends the reference; GetData then copies nothing and
  // returns 0.
  list = nullptr;
  char buffer[4];
  EXPECT_EQ(0u, ref->GetData(buffer, sizeof(buffer), 0));
}

// A read-only copy passes its state on to everything reached through it, at any depth checked
// here. Reads and comparisons work as usual, and writes return false without changing the data.
TEST(ValuesTest, ReadOnlyCopiesRefuseEveryWrite) {
  CefRefPtr<CefListValue> source = CefListValue::Create();
  source->SetString(0, "name");
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  dict->SetList("l", CefListValue::Create());
  // Moves dict into source along with its list, which gives the copy a second and a third level to
  // check.
  source->SetDictionary(1, dict);
  source->SetBinary(2, Bytes("xy"));

  CefRefPtr<CefListValue> args = cef_internal::CreateReadOnlyListCopy(source);
  ASSERT_TRUE(args);
  EXPECT_TRUE(args->IsReadOnly());
  EXPECT_TRUE(args->IsEqual(source));
  CefRefPtr<CefDictionaryValue> nested = args->GetDictionary(1);
  CefRefPtr<CefListValue> deeper = nested->GetList("l");
  CefRefPtr<CefValue> as_value = args->GetValue(1);
  EXPECT_TRUE(nested->IsReadOnly());
  EXPECT_TRUE(deeper->IsReadOnly());
  EXPECT_TRUE(as_value->IsReadOnly());
  EXPECT_TRUE(as_value->GetDictionary()->IsReadOnly());

  // Covers writes on the list itself, on both nested containers and through a CefValue. The index
  // 5 lies past the end, so a write that pads the list has to be refused as well.
  const std::function<bool()> writes[] = {
      [&] { return args->SetInt(0, 1); },
      [&] { return args->SetNull(5); },
      [&] { return args->SetSize(0); },
      [&] { return args->Remove(0); },
      [&] { return args->Clear(); },
      [&] { return args->SetList(0, CefListValue::Create()); },
      [&] { return args->SetBinary(0, Bytes("z")); },
      [&] { return args->SetValue(0, CefValue::Create()); },
      [&] { return nested->SetBool("b", true); },
      [&] { return nested->Remove("l"); },
      [&] { return nested->Clear(); },
      [&] { return deeper->SetString(0, "x"); },
      [&] { return as_value->SetInt(1); },
      [&] { return as_value->GetDictionary()->SetInt("x", 1); },
  };
  for (size_t i = 0; i < std::size(writes); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(writes[i]());
  }
  // Shows that the refused writes left no partial change, which their return values alone would
  // not tell.
  EXPECT_TRUE(args->IsEqual(source));

  // A free source handed to a refused Set is not moved away.
  CefRefPtr<CefDictionaryValue> free_dict = CefDictionaryValue::Create();
  // The refusal has to come before the move, or the caller would lose its data to a Set that did
  // nothing.
  EXPECT_FALSE(args->SetDictionary(0, free_dict));
  EXPECT_TRUE(free_dict->IsValid());

  // Handlers copy what they keep: a Set copies the read-only data, and
  // Copy() is writable.
  CefRefPtr<CefDictionaryValue> kept = CefDictionaryValue::Create();
  // args has no owner, yet it is copied and not moved, since moving would take the data from a
  // read-only list. The copy in kept is writable and outlives the invalidation below.
  EXPECT_TRUE(kept->SetList("args", args));
  EXPECT_TRUE(args->IsValid());
  EXPECT_FALSE(kept->GetList("args")->IsReadOnly());
  EXPECT_TRUE(kept->GetList("args")->SetInt(0, 1));
  CefRefPtr<CefListValue> copy = args->Copy();
  EXPECT_FALSE(copy->IsReadOnly());
  EXPECT_TRUE(copy->SetInt(0, 1));

  // Once the call is over the data goes, and kept references read as invalid.
  cef_internal::InvalidateList(args);
  EXPECT_FALSE(args->IsValid());
  EXPECT_FALSE(nested->IsValid());
  EXPECT_FALSE(deeper->IsValid());
  EXPECT_EQ(VTYPE_INVALID, as_value->GetType());
  // An invalid source has nothing to copy, so the result is null.
  EXPECT_EQ(nullptr, cef_internal::CreateReadOnlyListCopy(args));
  EXPECT_EQ(VTYPE_LIST, kept->GetType("args"));
}

// The tree is {i: 1, d: 1.0, empty: {}, l: [[], 2]}. It has an empty container at both levels,
// which the pruning copy below has to remove.
TEST(ValuesTest, EqualityAndCopies) {
  CefRefPtr<CefDictionaryValue> a = CefDictionaryValue::Create();
  a->SetInt("i", 1);
  a->SetDouble("d", 1.0);
  a->SetDictionary("empty", CefDictionaryValue::Create());
  a->SetList("l", CefListValue::Create());
  a->GetList("l")->SetList(0, CefListValue::Create());
  a->GetList("l")->SetInt(1, 2);

  CefRefPtr<CefDictionaryValue> b = a->Copy(false);
  EXPECT_TRUE(a->IsEqual(b));
  EXPECT_FALSE(a->IsSame(b));
  EXPECT_FALSE(b->IsOwned());
  b->SetDouble("i", 1.0);  // An int and a double are never equal.
  EXPECT_FALSE(a->IsEqual(b));

  // With true, Copy leaves out empty dictionaries and lists at every level seen here. Pruning the
  // list closes the gap, so the 2 moves from index 1 to index 0 and the size becomes 1.
  CefRefPtr<CefDictionaryValue> pruned = a->Copy(true);
  EXPECT_FALSE(pruned->HasKey("empty"));
  EXPECT_EQ(1u, pruned->GetList("l")->GetSize());
  EXPECT_EQ(2, pruned->GetList("l")->GetInt(0));

  CefRefPtr<CefValue> v1 = CefValue::Create();
  CefRefPtr<CefValue> v2 = CefValue::Create();
  // Two nulls are equal in value, but they are separate objects and so not the same.
  EXPECT_TRUE(v1->IsEqual(v2));
  EXPECT_FALSE(v1->IsSame(v2));
  // The copy is needed because a itself is moved into v2 below; v1 and v2 then hold equal data
  // that neither shares with the other.
  EXPECT_TRUE(v1->SetDictionary(a->Copy(false)));
  EXPECT_FALSE(v1->IsEqual(v2));
  EXPECT_TRUE(v2->SetDictionary(a));
  EXPECT_TRUE(v1->IsEqual(v2));
  EXPECT_TRUE(v1->Copy()->IsEqual(v1));
}

TEST(ValuesTest, ValuesMoveBetweenThreads) {
  CefRefPtr<CefDictionaryValue> dict;
  std::thread builder([&] {
    dict = CefDictionaryValue::Create();
    dict->SetList("l", CefListValue::Create());
    for (int i = 0; i < 100; ++i)
      dict->GetList("l")->SetInt(i, i);
  });
  // Joining orders the other thread's writes before the reads here. The containers are handed over
  // in this way and are not used by two threads at once.
  builder.join();
  EXPECT_EQ(100u, dict->GetList("l")->GetSize());

  // References may be taken and dropped on several threads at once.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The capture is by value, so each thread owns a reference and takes and drops further ones in
    // its loop. Only the reference count is shared between the threads; the contents are not
    // touched.
    threads.emplace_back([dict] {
      for (int i = 0; i < 1000; ++i) {
        CefRefPtr<CefDictionaryValue> copy = dict;
        copy = nullptr;
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  // The threads have ended and their captured references are gone, so dict must be the last one. A
  // lost update among the 4000 rounds would leave a different count or free the object early.
  EXPECT_TRUE(dict->HasOneRef());
}

}  // namespace
