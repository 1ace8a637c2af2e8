//===- DiffWriters.cpp - Changes as text lines or JSON --------------------===//
//
// Values are written in om-eval's JSON form by one renderer with an explicit
// stack. Objects that occur more than once in what is written get an anchor
// at their first occurrence and a reference after it, so what is written
// grows with the distinct objects, not with the paths to them. Text lines cut
// their values short and say how long they are, counting under a budget.
//
//===----------------------------------------------------------------------===//

#include "DiffNode.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/Support/JSON.h"
#include "llvm/Support/WithColor.h"

using namespace llvm;
using namespace tessark::om::diff;

namespace {

/// Writes values in om-eval's JSON form to one `json::OStream`, anchoring
/// the objects it was told are shared.
class Renderer {
public:
  explicit Renderer(json::OStream &json) : json(json) {}

  /// Marks the objects reachable from `root` that this renderer will meet
  /// more than once, counting earlier calls.
  void count(const DiffNode *root) {
    std::vector<const DiffNode *> work{root};
    while (!work.empty()) {
      const DiffNode *node = work.back();
      work.pop_back();
      if (node->isObject() && !reached.insert(node).second) {
        shared.insert(node);
        continue;
      }
      for (auto &field : node->fields)
        work.push_back(field.second);
      for (const DiffNode *element : node->elements)
        work.push_back(element);
    }
  }

  /// Writes `root`; once `stop` says so, closes what is open and stops.
  void render(const DiffNode *root,
              function_ref<bool()> stop = [] { return false; });

private:
  json::OStream &json;
  DenseSet<const DiffNode *> reached, shared;
  DenseMap<const DiffNode *, unsigned> anchors;
};

} // namespace

void Renderer::render(const DiffNode *root, function_ref<bool()> stop) {
  struct Frame {
    const DiffNode *node;
    size_t next;
  };
  std::vector<Frame> stack;
  auto open = [&](const DiffNode *node) {
    if (!node->isObject() && !node->isList()) {
      json.rawValue(node->text);
      return;
    }
    if (node->isList()) {
      json.arrayBegin();
      stack.push_back({node, 0});
      return;
    }
    if (auto it = anchors.find(node); it != anchors.end()) {
      json.object(
          [&] { json.attribute("$ref", "#o" + std::to_string(it->second)); });
      return;
    }
    json.objectBegin();
    if (shared.count(node)) {
      unsigned number = anchors.size() + 1;
      anchors[node] = number;
      json.attribute("$anchor", "o" + std::to_string(number));
    }
    json.attribute("class", node->text);
    json.attributeBegin("fields");
    json.objectBegin();
    stack.push_back({node, 0});
  };
  open(root);
  while (!stack.empty() && !stop()) {
    Frame &frame = stack.back();
    const DiffNode *node = frame.node;
    if (node->isList()) {
      if (frame.next == node->elements.size()) {
        json.arrayEnd();
        stack.pop_back();
        continue;
      }
      open(node->elements[frame.next++]);
      continue;
    }
    if (frame.next > 0)
      json.attributeEnd();
    if (frame.next == node->fields.size()) {
      json.objectEnd();
      json.attributeEnd();
      json.objectEnd();
      stack.pop_back();
      continue;
    }
    auto &field = node->fields[frame.next++];
    json.attributeBegin(field.first);
    open(field.second);
  }
  for (; !stack.empty(); stack.pop_back()) {
    if (stack.back().node->isList()) {
      json.arrayEnd();
      continue;
    }
    if (stack.back().next > 0)
      json.attributeEnd();
    json.objectEnd();
    json.attributeEnd();
    json.objectEnd();
  }
}

namespace {

/// A stream that keeps the first `keep` bytes and counts the rest up to
/// `count` bytes.
class CutStream : public raw_ostream {
public:
  CutStream(std::string &kept, size_t keep, size_t count)
      : kept(kept), keep(keep), limit(count) {
    SetUnbuffered();
  }
  uint64_t size() const { return total; }
  bool full() const { return total >= limit; }

private:
  void write_impl(const char *ptr, size_t size) override {
    if (kept.size() < keep)
      kept.append(ptr, std::min(size, keep - kept.size()));
    total += size;
  }
  uint64_t current_pos() const override { return total; }

  std::string &kept;
  size_t keep, limit;
  uint64_t total = 0;
};

} // namespace

/// Sizes are counted up to this for one value and, together, for all the
/// values of one text output.
static constexpr size_t kMaxCountedValueBytes = size_t(1) << 20;
static constexpr size_t kMaxCountedBytes = size_t(64) << 20;

/// `value` in compact JSON, cut after `maxBytes` with its size.
static std::string shortText(const DiffNode *value, size_t maxBytes,
                             size_t &budget) {
  std::string kept;
  size_t limit = std::min(kMaxCountedValueBytes, std::max(budget, maxBytes + 1));
  uint64_t size;
  bool complete;
  {
    CutStream os(kept, maxBytes, limit);
    {
      json::OStream json(os);
      Renderer renderer(json);
      renderer.count(value);
      renderer.render(value, [&] { return os.full(); });
      complete = !os.full();
    }
    size = os.size();
  }
  budget -= std::min<size_t>(budget, size);
  if (size <= maxBytes)
    return kept;
  if (!complete)
    return kept + "... (" +
           (size >= kMaxCountedValueBytes ? std::string("over 1 MiB")
                                          : std::string("long")) +
           ")";
  return kept + "... (" + std::to_string(size) + " bytes)";
}

void tessark::om::diff::writeText(raw_ostream &os, ArrayRef<Change> changes,
                                  const TextWriterOptions &options) {
  size_t budget = kMaxCountedBytes;
  auto value = [&](const DiffNode *node) {
    return shortText(node, options.maxValueBytes, budget);
  };
  for (const Change &change : changes) {
    raw_ostream::Colors color;
    char sign;
    switch (change.kind) {
    case Change::Kind::Changed:
      color = raw_ostream::YELLOW, sign = '~';
      break;
    case Change::Kind::Added:
      color = raw_ostream::GREEN, sign = '+';
      break;
    case Change::Kind::Removed:
      color = raw_ostream::RED, sign = '-';
      break;
    }
    if (options.color)
      os.changeColor(color);
    os << sign << ' ' << change.path << ": ";
    if (change.oldValue)
      os << value(change.oldValue);
    if (change.oldValue && change.newValue)
      os << " -> ";
    if (change.newValue)
      os << value(change.newValue);
    if (options.color)
      os.resetColor();
    os << '\n';
  }
}

void tessark::om::diff::writeJSON(raw_ostream &os, ArrayRef<Change> changes,
                                  unsigned indent) {
  json::OStream json(os, indent);
  Renderer renderer(json);
  for (const Change &change : changes) {
    if (change.oldValue)
      renderer.count(change.oldValue);
    if (change.newValue)
      renderer.count(change.newValue);
  }
  json.array([&] {
    for (const Change &change : changes) {
      json.object([&] {
        json.attribute("kind", stringifyChangeKind(change.kind));
        json.attribute("path", change.path);
        if (change.oldValue) {
          json.attributeBegin("old");
          renderer.render(change.oldValue);
          json.attributeEnd();
        }
        if (change.newValue) {
          json.attributeBegin("new");
          renderer.render(change.newValue);
          json.attributeEnd();
        }
      });
    }
  });
  os << '\n';
}

std::string tessark::om::diff::toJSON(const DiffNode &value) {
  std::string text;
  raw_string_ostream os(text);
  json::OStream json(os);
  Renderer renderer(json);
  renderer.count(&value);
  renderer.render(&value);
  return text;
}

void tessark::om::diff::writeSummaryJSON(raw_ostream &os,
                                         ArrayRef<Change> changes,
                                         unsigned maxValueBytes) {
  size_t budget = kMaxCountedBytes;
  json::OStream json(os);
  json.array([&] {
    for (const Change &change : changes) {
      json.object([&] {
        json.attribute("kind", stringifyChangeKind(change.kind));
        json.attribute("path", change.path);
        if (change.oldValue)
          json.attribute("old", shortText(change.oldValue, maxValueBytes,
                                          budget));
        if (change.newValue)
          json.attribute("new", shortText(change.newValue, maxValueBytes,
                                          budget));
      });
    }
  });
}
