// The data behind the value handles of include/cef_values.h.
//
// A tree of Nodes holds the data. A handle (NodeRef) either owns a root node
// (a free-standing value) or refers to a node inside some tree through a
// NodeToken. A node clears its token when it dies, so a reference outlived by
// its data reads as invalid instead of dangling.

#ifndef CEF_SRC_COMMON_VALUES_NODE_H_
#define CEF_SRC_COMMON_VALUES_NODE_H_

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "include/internal/cef_types.h"

namespace cef_values {

struct Node;

// Shared between a node and the references to it.
struct NodeToken {
  Node* node;
};

// A container kept out of line and made on its first change: most nodes
// are of another type, and a node's size is what a large tree costs. Reads
// of one never made see an empty container; iteration is read-only.
template <class T>
class Boxed {
 public:
  Boxed() = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other)
      box_ = other.box_ ? std::make_unique<T>(*other.box_) : nullptr;
    return *this;
  }

  const T& get() const { return box_ ? *box_ : Empty(); }
  T& mutable_get() {
    if (!box_)
      box_ = std::make_unique<T>();
    return *box_;
  }

  bool empty() const { return get().empty(); }
  size_t size() const { return get().size(); }
  auto begin() const { return get().begin(); }
  auto end() const { return get().end(); }
  auto data() const { return get().data(); }
  template <class K>
  auto find(const K& key) const {
    return get().find(key);
  }
  template <class K>
  size_t erase(const K& key) {
    return box_ ? box_->erase(key) : 0;
  }
  void clear() { box_.reset(); }
  template <class K>
  auto& operator[](K&& key) {
    return mutable_get()[std::forward<K>(key)];
  }
  template <class... Args>
  auto emplace(Args&&... args) {
    return mutable_get().emplace(std::forward<Args>(args)...);
  }
  template <class... Args>
  void assign(Args&&... args) {
    mutable_get().assign(std::forward<Args>(args)...);
  }
  bool operator==(const Boxed& other) const { return get() == other.get(); }

 private:
  static const T& Empty() {
    static const T empty;
    return empty;
  }

  std::unique_ptr<T> box_;
};

struct Node {
  explicit Node(cef_value_type_t type = VTYPE_NULL) : type(type) {}
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Each thread keeps a few thousand freed nodes for its next ones: a large
  // tree is thousands of nodes, made and freed together, and is mostly
  // allocation otherwise. Builds with a sanitizer allocate every node anew.
  static void* operator new(size_t size);
  static void operator delete(void* memory, size_t size);

  cef_value_type_t type;
  // The member of `type`; the others are not to be read.
  union {
    bool bool_value;
    int int_value;
    double double_value = 0.0;
  };
  std::u16string string_value;
  Boxed<std::vector<unsigned char>> binary_value;
  // Keys are UTF-8: std::string orders them by unsigned bytes.
  Boxed<std::map<std::string, std::unique_ptr<Node>>> dict_value;
  std::vector<std::unique_ptr<Node>> list_value;

  // The container holding this node; null for a root.
  Node* parent = nullptr;
  // Created when the first reference is handed out.
  std::shared_ptr<NodeToken> token;
};

// Binary, dictionary and list nodes are handed out by reference; the others
// by copy.
inline bool IsReferenceType(cef_value_type_t type) {
  return type == VTYPE_BINARY || type == VTYPE_DICTIONARY || type == VTYPE_LIST;
}

// Copies `node` and everything below it; the copy is a root. With
// `exclude_empty_children`, empty dictionaries and lists below the top are
// left out (and so are containers that become empty that way).
std::unique_ptr<Node> DeepCopy(const Node& node, bool exclude_empty_children);

// Deep equality of type and contents.
bool DeepEqual(const Node& a, const Node& b);

// A handle's hold on a node: owning (free-standing) or borrowed.
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(NodeRef&&) = default;
  NodeRef& operator=(NodeRef&&) = default;

  static NodeRef Owning(std::unique_ptr<Node> node, bool read_only);
  static NodeRef Borrowing(Node* node, bool read_only);

  // Null when invalid.
  Node* get() const {
    if (owned_)
      return owned_.get();
    return token_ ? token_->node : nullptr;
  }
  // Null when invalid or read-only.
  Node* writable() const { return read_only_ ? nullptr : get(); }
  bool owns() const { return owned_ != nullptr; }
  bool read_only() const { return read_only_; }

  // Gives the owned node away; this reference becomes invalid.
  std::unique_ptr<Node> Release();

 private:
  std::unique_ptr<Node> owned_;
  std::shared_ptr<NodeToken> token_;
  bool read_only_ = false;
};

// The node to insert into the container `target` (null when the destination
// is not a container, as for CefValue) for the value behind `source`.
// A binary, dictionary or list that `source` owns and may change is moved,
// which invalidates `source`, unless `target` lies inside it; everything else
// is deep-copied. Null when `source` is invalid.
std::unique_ptr<Node> TakeOrCopy(NodeRef& source, const Node* target);

}  // namespace cef_values

#endif  // CEF_SRC_COMMON_VALUES_NODE_H_
