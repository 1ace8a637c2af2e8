//===- Diff.cpp - Differences between two evaluations ---------------------===//
//
// Lists are aligned with Myers' O(ND) algorithm over element equality, after
// their common ends are taken off. Equality is structural and coinductive
// (a pair met again while it is being compared counts as equal); a hash of
// each node's first levels rules most unequal pairs out without walking
// them, and equal results that assumed nothing are remembered.
//
//===----------------------------------------------------------------------===//

#include "DiffNode.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/Hashing.h"
#include "llvm/ADT/StringMap.h"
#include <algorithm>
#include <climits>

using namespace llvm;
using namespace tessark::om::diff;

StringRef tessark::om::diff::stringifyChangeKind(Change::Kind kind) {
  switch (kind) {
  case Change::Kind::Changed:
    return "changed";
  case Change::Kind::Added:
    return "added";
  case Change::Kind::Removed:
    return "removed";
  }
  llvm_unreachable("unknown change kind");
}

namespace {

/// Hashes of each node's first `kLevels` levels: nodes that are equal have
/// equal hashes, whatever cycles they sit on.
class LevelHashes {
public:
  static constexpr unsigned kLevels = 3;

  explicit LevelHashes(const Evaluation &eval) {
    const DiffNode &root = eval.getRoot();
    // Ids are dense in reading order; collect the nodes reachable by id.
    std::vector<const DiffNode *> nodes;
    DenseSet<const DiffNode *> seen;
    std::vector<const DiffNode *> work{&root};
    seen.insert(&root);
    unsigned maxId = 0;
    while (!work.empty()) {
      const DiffNode *node = work.back();
      work.pop_back();
      nodes.push_back(node);
      maxId = std::max(maxId, node->id);
      auto visit = [&](const DiffNode *child) {
        if (seen.insert(child).second)
          work.push_back(child);
      };
      for (auto &field : node->fields)
        visit(field.second);
      for (const DiffNode *element : node->elements)
        visit(element);
    }
    std::vector<hash_code> level(maxId + 1), next(maxId + 1);
    for (const DiffNode *node : nodes)
      level[node->id] = hash_combine(unsigned(node->kind), node->text,
                                     node->fields.size(),
                                     node->elements.size());
    for (unsigned i = 1; i < kLevels; ++i) {
      for (const DiffNode *node : nodes) {
        hash_code h = level[node->id];
        for (auto &field : node->fields)
          h = hash_combine(h, field.first, level[field.second->id]);
        for (const DiffNode *element : node->elements)
          h = hash_combine(h, level[element->id]);
        next[node->id] = h;
      }
      std::swap(level, next);
    }
    hashes.assign(level.begin(), level.end());
  }

  size_t operator[](const DiffNode *node) const { return hashes[node->id]; }

private:
  std::vector<size_t> hashes;
};

class Differ {
public:
  Differ(const Evaluation &oldEval, const Evaluation &newEval,
         const DiffOptions &options)
      : oldHashes(oldEval), newHashes(newEval), options(options) {}

  std::vector<Change> run(const Evaluation &oldEval,
                          const Evaluation &newEval) {
    // A removed root is named in the old evaluation, any other change in
    // the new one; both name the root alike unless its class changed.
    std::string path = newEval.getRootName().str();
    diffValue(&oldEval.getRoot(), &newEval.getRoot(), path);
    return std::move(changes);
  }

private:
  void diffValue(const DiffNode *a, const DiffNode *b, std::string &path);
  void diffObject(const DiffNode *a, const DiffNode *b, std::string &path);
  void diffList(const DiffNode *a, const DiffNode *b, std::string &path);
  void diffRun(const DiffNode *a, const DiffNode *b, unsigned oldBegin,
               unsigned oldEnd, unsigned newBegin, unsigned newEnd,
               std::string &path);
  std::vector<std::pair<unsigned, unsigned>>
  alignMiddle(ArrayRef<const DiffNode *> a, ArrayRef<const DiffNode *> b);

  bool equal(const DiffNode *a, const DiffNode *b) {
    if (oldHashes[a] != newHashes[b])
      return false;
    unsigned assumed = UINT_MAX;
    return equalFrom(a, b, assumed);
  }
  bool equalFrom(const DiffNode *a, const DiffNode *b, unsigned &assumed);

  void add(Change::Kind kind, const std::string &path, const DiffNode *a,
           const DiffNode *b) {
    changes.push_back({kind, path, a, b});
  }

  LevelHashes oldHashes, newHashes;
  const DiffOptions &options;
  std::vector<Change> changes;
  /// Object pairs already compared field by field.
  DenseSet<std::pair<const DiffNode *, const DiffNode *>> compared;
  /// Settled equality results, and the pairs under comparison with their
  /// depth on the comparison stack.
  DenseMap<std::pair<const DiffNode *, const DiffNode *>, bool> settled;
  DenseMap<std::pair<const DiffNode *, const DiffNode *>, unsigned> active;
};

} // namespace

/// Whether `a` and `b` are equal; `assumed` is lowered to the stack depth of
/// the outermost active pair the answer took as equal. An answer that
/// assumed only pairs at or inside its own depth is settled.
bool Differ::equalFrom(const DiffNode *a, const DiffNode *b,
                       unsigned &assumed) {
  if (a->kind != b->kind || a->text != b->text ||
      a->fields.size() != b->fields.size() ||
      a->elements.size() != b->elements.size())
    return false;
  if (a->kind == DiffNode::Kind::Scalar)
    return true;
  auto key = std::make_pair(a, b);
  if (auto it = settled.find(key); it != settled.end())
    return it->second;
  if (auto it = active.find(key); it != active.end()) {
    assumed = std::min(assumed, it->second);
    return true;
  }
  unsigned depth = active.size();
  active[key] = depth;
  unsigned inner = UINT_MAX;
  bool result = true;
  for (size_t i = 0, e = a->fields.size(); result && i != e; ++i)
    result = a->fields[i].first == b->fields[i].first &&
             oldHashes[a->fields[i].second] ==
                 newHashes[b->fields[i].second] &&
             equalFrom(a->fields[i].second, b->fields[i].second, inner);
  for (size_t i = 0, e = a->elements.size(); result && i != e; ++i)
    result = oldHashes[a->elements[i]] == newHashes[b->elements[i]] &&
             equalFrom(a->elements[i], b->elements[i], inner);
  active.erase(key);
  // An inequality holds whatever was assumed; an equality only when it
  // leaned on no pair outside this one.
  if (!result || inner >= depth)
    settled[key] = result;
  else
    assumed = std::min(assumed, inner);
  return result;
}

void Differ::diffValue(const DiffNode *a, const DiffNode *b,
                       std::string &path) {
  if (a->kind != b->kind || (!a->isList() && a->text != b->text)) {
    add(Change::Kind::Changed, path, a, b);
    return;
  }
  if (a->isObject())
    return diffObject(a, b, path);
  if (a->isList())
    return diffList(a, b, path);
}

void Differ::diffObject(const DiffNode *a, const DiffNode *b,
                        std::string &path) {
  if (!compared.insert({a, b}).second)
    return;
  StringMap<const DiffNode *> oldFields;
  for (auto &[name, value] : a->fields)
    oldFields[name] = value;
  size_t length = path.size();
  for (auto &[name, value] : b->fields) {
    path += '.';
    path += name;
    auto it = oldFields.find(name);
    if (it == oldFields.end()) {
      add(Change::Kind::Added, path, nullptr, value);
    } else {
      diffValue(it->second, value, path);
      oldFields.erase(it);
    }
    path.resize(length);
  }
  for (auto &[name, value] : a->fields) {
    if (!oldFields.count(name))
      continue;
    path += '.';
    path += name;
    add(Change::Kind::Removed, path, value, nullptr);
    path.resize(length);
  }
}

/// Matched index pairs of `a` and `b` along a shortest edit script, or none
/// when that needs more than `maxEdits` edits.
std::vector<std::pair<unsigned, unsigned>>
Differ::alignMiddle(ArrayRef<const DiffNode *> a,
                    ArrayRef<const DiffNode *> b) {
  int n = a.size(), m = b.size();
  int maxD = std::min<int>(n + m, options.maxEdits);
  int offset = maxD + 1;
  std::vector<int> v(2 * offset + 1, 0);
  // Before each number of edits d, the furthest x of the diagonals -d..d.
  std::vector<std::vector<int>> trace;
  int found = -1;
  for (int d = 0; d <= maxD && found < 0; ++d) {
    trace.emplace_back(v.begin() + offset - d, v.begin() + offset + d + 1);
    for (int k = -d; k <= d; k += 2) {
      int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]))
                  ? v[offset + k + 1]
                  : v[offset + k - 1] + 1;
      int y = x - k;
      while (x < n && y < m && equal(a[x], b[y]))
        ++x, ++y;
      v[offset + k] = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
  }
  std::vector<std::pair<unsigned, unsigned>> matches;
  if (found < 0)
    return matches;
  // Walk back from (n, m), collecting the diagonal moves.
  int x = n, y = m;
  for (int d = found; d >= 0; --d) {
    const std::vector<int> &window = trace[d];
    auto before = [&](int diagonal) { return window[diagonal + d]; };
    int k = x - y;
    int prevK;
    if (d == 0)
      prevK = 0;
    else if (k == -d ||
             (k != d && before(k - 1) < before(k + 1)))
      prevK = k + 1;
    else
      prevK = k - 1;
    int prevX = d == 0 ? 0 : before(prevK);
    int prevY = prevX - prevK;
    int startX = d == 0 ? 0 : (prevK == k + 1 ? prevX : prevX + 1);
    while (x > startX && y > startX - k) {
      --x, --y;
      matches.push_back({unsigned(x), unsigned(y)});
    }
    x = prevX, y = prevY;
  }
  std::reverse(matches.begin(), matches.end());
  return matches;
}

void Differ::diffList(const DiffNode *a, const DiffNode *b,
                      std::string &path) {
  ArrayRef<const DiffNode *> oldElements = a->elements;
  ArrayRef<const DiffNode *> newElements = b->elements;
  unsigned n = oldElements.size(), m = newElements.size();
  unsigned prefix = 0;
  while (prefix < n && prefix < m &&
         equal(oldElements[prefix], newElements[prefix]))
    ++prefix;
  unsigned suffix = 0;
  while (suffix < n - prefix && suffix < m - prefix &&
         equal(oldElements[n - 1 - suffix], newElements[m - 1 - suffix]))
    ++suffix;
  auto matches =
      alignMiddle(oldElements.slice(prefix, n - prefix - suffix),
                  newElements.slice(prefix, m - prefix - suffix));
  unsigned oldAt = prefix, newAt = prefix;
  for (auto [x, y] : matches) {
    diffRun(a, b, oldAt, prefix + x, newAt, prefix + y, path);
    oldAt = prefix + x + 1;
    newAt = prefix + y + 1;
  }
  diffRun(a, b, oldAt, n - suffix, newAt, m - suffix, path);
}

/// A run of unmatched elements: removed and added elements of one shape pair
/// up in order and are compared, then the rest pair up in order; what is
/// left over is removals or additions.
void Differ::diffRun(const DiffNode *a, const DiffNode *b, unsigned oldBegin,
                     unsigned oldEnd, unsigned newBegin, unsigned newEnd,
                     std::string &path) {
  if (oldBegin == oldEnd && newBegin == newEnd)
    return;
  auto shape = [](const DiffNode *node) {
    return node->isObject() ? "o" + node->text
                            : std::string(node->isList() ? "l" : "s");
  };
  StringMap<std::vector<unsigned>> removedByShape;
  for (unsigned i = oldEnd; i-- > oldBegin;)
    removedByShape[shape(a->elements[i])].push_back(i);
  std::vector<std::pair<unsigned, unsigned>> paired;
  std::vector<bool> oldPaired(oldEnd - oldBegin, false);
  for (unsigned j = newBegin; j != newEnd; ++j) {
    auto it = removedByShape.find(shape(b->elements[j]));
    if (it == removedByShape.end() || it->second.empty()) {
      paired.push_back({UINT_MAX, j});
      continue;
    }
    unsigned i = it->second.back();
    it->second.pop_back();
    oldPaired[i - oldBegin] = true;
    paired.push_back({i, j});
  }
  // What is left on both sides pairs up in order: an element replaced by
  // one of another class is one change.
  unsigned nextOld = oldBegin;
  for (auto &[i, j] : paired) {
    if (i != UINT_MAX)
      continue;
    while (nextOld != oldEnd && oldPaired[nextOld - oldBegin])
      ++nextOld;
    if (nextOld == oldEnd)
      break;
    oldPaired[nextOld - oldBegin] = true;
    i = nextOld;
  }
  size_t length = path.size();
  auto index = [&](unsigned i) {
    path += '[';
    path += std::to_string(i);
    path += ']';
  };
  for (unsigned i = oldBegin; i != oldEnd; ++i) {
    if (oldPaired[i - oldBegin])
      continue;
    index(i);
    add(Change::Kind::Removed, path, a->elements[i], nullptr);
    path.resize(length);
  }
  for (auto [i, j] : paired) {
    index(j);
    if (i == UINT_MAX)
      add(Change::Kind::Added, path, nullptr, b->elements[j]);
    else
      diffValue(a->elements[i], b->elements[j], path);
    path.resize(length);
  }
}

std::vector<Change> tessark::om::diff::diff(const Evaluation &oldEval,
                                            const Evaluation &newEval,
                                            const DiffOptions &options) {
  Differ differ(oldEval, newEval, options);
  return differ.run(oldEval, newEval);
}
