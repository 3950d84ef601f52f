#include "src/common/values_node.h"

namespace cef_values {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kMaxCachedNodes = 0;
#else
// About half a megabyte a thread at most.
constexpr size_t kMaxCachedNodes = 4096;
#endif

struct FreeNode {
  FreeNode* next;
};

// A thread's freed nodes. Trivially destructible, so that it can be used
// while the thread's other thread-local objects go; NodeCacheDrain empties
// it when the thread ends, and nothing is kept after that.
struct NodeCache {
  FreeNode* head;
  size_t count;
  bool closed;
};
thread_local NodeCache node_cache = {nullptr, 0, false};

struct NodeCacheDrain {
  ~NodeCacheDrain() {
    node_cache.closed = true;
    while (FreeNode* node = node_cache.head) {
      node_cache.head = node->next;
      ::operator delete(node);
    }
    node_cache.count = 0;
  }
};
// Made, and its end registered, by a thread's first cached node.
thread_local NodeCacheDrain node_cache_drain;

}  // namespace

void* Node::operator new(size_t size) {
  if (FreeNode* node = node_cache.head) {
    node_cache.head = node->next;
    --node_cache.count;
    return node;
  }
  return ::operator new(size);
}

void Node::operator delete(void* memory, size_t size) {
  if (node_cache.count >= kMaxCachedNodes || node_cache.closed) {
    ::operator delete(memory, size);
    return;
  }
  static_cast<void>(&node_cache_drain);
  FreeNode* node = static_cast<FreeNode*>(memory);
  node->next = node_cache.head;
  node_cache.head = node;
  ++node_cache.count;
}

Node::~Node() {
  if (token)
    token->node = nullptr;
}

namespace {

bool IsEmptyContainer(const Node& node) {
  return (node.type == VTYPE_DICTIONARY && node.dict_value.empty()) ||
         (node.type == VTYPE_LIST && node.list_value.empty());
}

// Copies what `from` holds other than children into `to`, of the same type.
void CopySimpleValue(const Node& from, Node* to) {
  switch (from.type) {
    case VTYPE_BOOL:
      to->bool_value = from.bool_value;
      return;
    case VTYPE_INT:
      to->int_value = from.int_value;
      return;
    case VTYPE_DOUBLE:
      to->double_value = from.double_value;
      return;
    case VTYPE_STRING:
      to->string_value = from.string_value;
      return;
    case VTYPE_BINARY:
      to->binary_value = from.binary_value;
      return;
    default:
      return;
  }
}

// Copies `node` as DeepCopy does with pruning; null when the copy of a
// dictionary or list would be empty.
std::unique_ptr<Node> CopyPruned(const Node& node, bool top) {
  auto copy = std::make_unique<Node>(node.type);
  CopySimpleValue(node, copy.get());
  for (const auto& entry : node.dict_value) {
    std::unique_ptr<Node> child = CopyPruned(*entry.second, false);
    if (!child)
      continue;
    child->parent = copy.get();
    copy->dict_value.emplace(entry.first, std::move(child));
  }
  for (const auto& item : node.list_value) {
    std::unique_ptr<Node> child = CopyPruned(*item, false);
    if (!child)
      continue;
    child->parent = copy.get();
    copy->list_value.push_back(std::move(child));
  }
  if (!top && IsEmptyContainer(*copy))
    return nullptr;
  return copy;
}

std::unique_ptr<Node> CopyAll(const Node& node) {
  auto copy = std::make_unique<Node>(node.type);
  CopySimpleValue(node, copy.get());
  for (const auto& entry : node.dict_value) {
    std::unique_ptr<Node> child = CopyAll(*entry.second);
    child->parent = copy.get();
    copy->dict_value.emplace(entry.first, std::move(child));
  }
  copy->list_value.reserve(node.list_value.size());
  for (const auto& item : node.list_value) {
    std::unique_ptr<Node> child = CopyAll(*item);
    child->parent = copy.get();
    copy->list_value.push_back(std::move(child));
  }
  return copy;
}

bool IsInside(const Node* inner, const Node* outer) {
  for (const Node* n = inner; n; n = n->parent) {
    if (n == outer)
      return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<Node> DeepCopy(const Node& node, bool exclude_empty_children) {
  return exclude_empty_children ? CopyPruned(node, true) : CopyAll(node);
}

bool DeepEqual(const Node& a, const Node& b) {
  if (a.type != b.type)
    return false;
  switch (a.type) {
    case VTYPE_INVALID:
    case VTYPE_NULL:
      return true;
    case VTYPE_BOOL:
      return a.bool_value == b.bool_value;
    case VTYPE_INT:
      return a.int_value == b.int_value;
    case VTYPE_DOUBLE:
      return a.double_value == b.double_value;
    case VTYPE_STRING:
      return a.string_value == b.string_value;
    case VTYPE_BINARY:
      return a.binary_value == b.binary_value;
    case VTYPE_DICTIONARY: {
      if (a.dict_value.size() != b.dict_value.size())
        return false;
      auto ia = a.dict_value.begin();
      auto ib = b.dict_value.begin();
      for (; ia != a.dict_value.end(); ++ia, ++ib) {
        if (ia->first != ib->first || !DeepEqual(*ia->second, *ib->second))
          return false;
      }
      return true;
    }
    case VTYPE_LIST: {
      if (a.list_value.size() != b.list_value.size())
        return false;
      for (size_t i = 0; i < a.list_value.size(); ++i) {
        if (!DeepEqual(*a.list_value[i], *b.list_value[i]))
          return false;
      }
      return true;
    }
  }
  return false;
}

NodeRef NodeRef::Owning(std::unique_ptr<Node> node, bool read_only) {
  NodeRef ref;
  node->parent = nullptr;
  ref.owned_ = std::move(node);
  ref.read_only_ = read_only;
  return ref;
}

NodeRef NodeRef::Borrowing(Node* node, bool read_only) {
  NodeRef ref;
  if (!node->token)
    node->token = std::make_shared<NodeToken>(NodeToken{node});
  ref.token_ = node->token;
  ref.read_only_ = read_only;
  return ref;
}

std::unique_ptr<Node> NodeRef::Release() {
  token_.reset();
  return std::move(owned_);
}

std::unique_ptr<Node> TakeOrCopy(NodeRef& source, const Node* target) {
  const Node* node = source.get();
  if (!node)
    return nullptr;
  if (source.owns() && !source.read_only() && IsReferenceType(node->type) &&
      !IsInside(target, node)) {
    return source.Release();
  }
  return DeepCopy(*node, false);
}

}  // namespace cef_values
