// Contract of base::Bind, base::Callback and base::WeakPtr: how bound values
// are held and released, and how bound and call-time arguments combine.

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "include/base/cef_bind.h"
#include "include/base/cef_callback.h"
#include "include/base/cef_weak_ptr.h"
#include "include/cef_base.h"

namespace {

// A CEF-style counted object that reports its deletion.
class Counted : public CefBase {
 public:
  explicit Counted(bool* deleted) : deleted_(deleted) {}
  // Writes through the caller's pointer, so the flag must outlive the object.
  ~Counted() override { *deleted_ = true; }

  void Touch() { ++touches; }
  // Const, so that PartialApplication can bind it to a pointer to const.
  int Add(int a, int b) const { return a + b; }

  int touches = 0;

 private:
  bool* deleted_;
  IMPLEMENT_REFCOUNTING(Counted);
};

// The same through base::RefCountedThreadSafe.
class SharedCounted : public base::RefCountedThreadSafe<SharedCounted> {
 public:
  explicit SharedCounted(bool* deleted) : deleted_(deleted) {}
  void Touch() { ++touches; }
  int touches = 0;

 private:
  // Release in the base class has to reach the private destructor.
  friend class base::RefCountedThreadSafe<SharedCounted>;
  ~SharedCounted() { *deleted_ = true; }
  bool* deleted_;
};

// Takes a raw pointer, so a counted object can be bound as a plain argument without a reference.
void TouchCounted(Counted* counted) {
  counted->Touch();
}

// Takes a counted pointer, so the bound argument is expected to hold a reference.
void TouchRef(CefRefPtr<Counted> counted) {
  counted->Touch();
}

// Since C++17 noexcept is part of a function's type, so Bind has to accept this signature as well
// as the ordinary one.
int Twice(int value) noexcept {
  return 2 * value;
}

// The result shows the order of the arguments, which tells bound values from call-time ones.
std::string Join3(const std::string& a, const std::string& b, int c) {
  return a + b + std::to_string(c);
}

// Runs one sequence over several ways of binding the same object. A receiver is counted unless
// wrapped in Unretained, while a raw pointer passed as a plain argument is not counted.
TEST(BindTest, ReceiverForms) {
  struct Case {
    const char* name;
    // Takes a raw pointer so that any smart pointer made inside is a temporary, gone before the
    // reference count is checked.
    std::function<base::Closure(Counted*)> bind;
    // Whether the callback is expected to hold a reference of its own.
    bool counted;
  };
  const Case cases[] = {
      {"raw receiver",
       [](Counted* c) { return base::Bind(&Counted::Touch, c); }, true},
      {"CefRefPtr receiver",
       [](Counted* c) {
         return base::Bind(&Counted::Touch, CefRefPtr<Counted>(c));
       },
       true},
      {"scoped_refptr receiver",
       [](Counted* c) {
         return base::Bind(&Counted::Touch, scoped_refptr<Counted>(c));
       },
       true},
      {"Unretained receiver",
       [](Counted* c) {
         return base::Bind(&Counted::Touch, base::Unretained(c));
       },
       false},
      {"raw plain argument",
       [](Counted* c) { return base::Bind(&TouchCounted, c); }, false},
      {"Unretained plain argument",
       [](Counted* c) {
         return base::Bind(&TouchCounted, base::Unretained(c));
       },
       false},
      {"CefRefPtr plain argument",
       [](Counted* c) { return base::Bind(&TouchRef, CefRefPtr<Counted>(c)); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool deleted = false;
    CefRefPtr<Counted> owner = new Counted(&deleted);
    base::Closure closure = c.bind(owner.get());
    // The owner accounts for one reference. A counting callback adds a second, which makes
    // HasOneRef false.
    EXPECT_EQ(!c.counted, owner->HasOneRef());
    closure.Run();
    // Running does not use up the bound values, so a second call works and the total is 2.
    closure.Run();
    EXPECT_EQ(2, owner->touches);

    if (c.counted) {
      // The callback alone keeps the object alive, and its copies share it.
      Counted* raw = owner.get();
      // From here raw is valid just because the closure still holds a reference.
      owner = nullptr;
      EXPECT_FALSE(deleted);
      base::Closure copy = closure;
      // The copy shares the bound state, so resetting the first callback must not delete the
      // object; resetting the copy, the last holder, must.
      closure.Reset();
      copy.Run();
      EXPECT_EQ(3, raw->touches);
      EXPECT_FALSE(deleted);
      copy.Reset();
      EXPECT_TRUE(deleted);
    } else {
      // This callback held no reference, so dropping it leaves the owner's count at one and the
      // owner alone decides when the object dies.
      closure.Reset();
      EXPECT_TRUE(owner->HasOneRef());
      owner = nullptr;
      EXPECT_TRUE(deleted);
    }
  }
}

// Same rule as for Counted, but for a class that derives from base::RefCountedThreadSafe and has a
// private destructor.
TEST(BindTest, RawReceiverOfThreadSafeClassIsCounted) {
  bool deleted = false;
  scoped_refptr<SharedCounted> owner = new SharedCounted(&deleted);
  base::Closure closure = base::Bind(&SharedCounted::Touch, owner.get());
  EXPECT_FALSE(owner->HasOneRef());
  SharedCounted* raw = owner.get();
  // The closure now holds the last reference, so the object must survive until Reset.
  owner = nullptr;
  closure.Run();
  EXPECT_EQ(1, raw->touches);
  EXPECT_FALSE(deleted);
  closure.Reset();
  EXPECT_TRUE(deleted);
}

// An object whose count stays 0 (owned by something else) bound as a plain
// pointer argument: an AddRef/Release pair would delete it.
TEST(BindTest, CountZeroObjectAsPlainArgumentSurvives) {
  bool deleted = false;
  Counted* unowned = new Counted(&deleted);
  {
    base::Closure closure = base::Bind(&TouchCounted, unowned);
    // The copy is what runs.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    base::Closure copy = closure;
    copy.Run();
  }
  EXPECT_FALSE(deleted);
  EXPECT_EQ(1, unowned->touches);
  // No reference was ever taken, so the test has to delete the object itself.
  delete unowned;
}

// Bound values fill the leading parameters and the call supplies the rest: with "a" bound,
// Run("y", 2) calls Join3("a", "y", 2) and gives "ay2".
TEST(BindTest, PartialApplication) {
  base::Callback<std::string(const std::string&, const std::string&, int)>
      none = base::Bind(&Join3);
  base::Callback<std::string(const std::string&, int)> one =
      base::Bind(&Join3, std::string("a"));
  base::Callback<std::string(int)> two = base::Bind(&Join3, "a", "b");
  base::Callback<std::string()> all = base::Bind(&Join3, "a", "b", 3);
  EXPECT_EQ("xy1", none.Run("x", "y", 1));
  EXPECT_EQ("ay2", one.Run("y", 2));
  EXPECT_EQ("ab3", two.Run(3));
  EXPECT_EQ("ab3", all.Run());

  bool deleted = false;
  CefRefPtr<Counted> counted = new Counted(&deleted);
  // The receiver comes first, then 5 as the first parameter of Add, so Run(7) gives 5 + 7 = 12.
  base::Callback<int(int)> add_five = base::Bind(&Counted::Add, counted, 5);
  EXPECT_EQ(12, add_five.Run(7));
  const Counted* const_raw = counted.get();
  base::Callback<int(int, int)> add = base::Bind(&Counted::Add, const_raw);
  EXPECT_EQ(3, add.Run(1, 2));

  EXPECT_EQ(8, base::Bind(&Twice, 4).Run());
  EXPECT_EQ(9, base::Bind([](int v) noexcept { return v * v; }, 3).Run());
  // A callback can itself be bound. It already holds "a" and "b", so 4 fills its one open
  // parameter.
  base::Callback<std::string()> rebound = base::Bind(two, 4);
  EXPECT_EQ("ab4", rebound.Run());

  int base_value = 10;
  // The pointer is what gets bound, not the number behind it. The later change to 20 is therefore
  // seen: 20 + 2 * 3 = 26, where the old value would give 16.
  base::Callback<int(int, int)> lambda = base::Bind(
      [](int* base, int a, int b) { return *base + a * b; }, &base_value);
  base_value = 20;
  EXPECT_EQ(26, lambda.Run(2, 3));
}

TEST(BindTest, BoundValuesAreCopiedAtBind) {
  std::string text = "before";
  // The parameter is a const reference, yet the callback keeps its own string, so the later
  // assignment to text does not reach it.
  base::Callback<std::string()> cb =
      base::Bind([](const std::string& s) { return s; }, text);
  text = "after";
  EXPECT_EQ("before", cb.Run());
}

TEST(BindTest, NullAndEquality) {
  base::Closure empty;
  EXPECT_TRUE(empty.is_null());
  base::Closure a = base::Bind([] {});
  base::Closure b = a;
  // Does the same as a, but comes from a separate Bind call. Equality follows the shared bound
  // state, not what the callback does.
  base::Closure c = base::Bind([] {});
  EXPECT_FALSE(a.is_null());
  EXPECT_TRUE(a.Equals(b));
  EXPECT_FALSE(a.Equals(c));
  EXPECT_TRUE(empty.Equals(base::Closure()));
  // Clears b alone; a keeps the state they shared.
  b.Reset();
  EXPECT_TRUE(b.is_null());
  EXPECT_FALSE(a.is_null());
}

class WeakTarget {
 public:
  void Record(int value) { values.push_back(value); }
  std::vector<int> values;
  // Declared last, so it is destroyed first and weak pointers go null before values is destroyed.
  base::WeakPtrFactory<WeakTarget> weak_factory{this};
};

TEST(BindTest, WeakReceiverCancelsAfterInvalidation) {
  WeakTarget target;
  EXPECT_FALSE(target.weak_factory.HasWeakPtrs());
  // One callback takes its value at the call and the other has it bound, so cancellation is
  // checked for both forms.
  base::Callback<void(int)> record =
      base::Bind(&WeakTarget::Record, target.weak_factory.GetWeakPtr());
  base::Closure bound =
      base::Bind(&WeakTarget::Record, target.weak_factory.GetWeakPtr(), 2);
  EXPECT_TRUE(target.weak_factory.HasWeakPtrs());
  record.Run(1);
  bound.Run();
  target.weak_factory.InvalidateWeakPtrs();
  EXPECT_FALSE(target.weak_factory.HasWeakPtrs());
  // Both calls are dropped without an error: 3 is not recorded and 2 is not recorded a second
  // time.
  record.Run(3);
  bound.Run();
  EXPECT_EQ(std::vector<int>({1, 2}), target.values);

  // New weak pointers work again.
  base::Bind(&WeakTarget::Record, target.weak_factory.GetWeakPtr(), 4).Run();
  EXPECT_EQ(std::vector<int>({1, 2, 4}), target.values);
}

TEST(BindTest, WeakPtrBecomesNullWhenFactoryDies) {
  base::WeakPtr<WeakTarget> weak;
  EXPECT_FALSE(weak);
  // Declared outside the block so that it outlives the target it is bound to.
  base::Closure bound;
  {
    WeakTarget target;
    weak = target.weak_factory.GetWeakPtr();
    bound = base::Bind(&WeakTarget::Record, weak, 1);
    EXPECT_TRUE(weak);
    EXPECT_EQ(&target, weak.get());
    EXPECT_EQ(&target.values, &weak->values);
  }
  EXPECT_FALSE(weak);
  EXPECT_EQ(nullptr, weak.get());
  bound.Run();  // Does nothing: the target is gone.
  weak.Reset();
  EXPECT_FALSE(weak);
}

}  // namespace
