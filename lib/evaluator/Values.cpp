//===- Values.cpp - Evaluated values and their owner ----------------------===//

#include "om/Evaluator/Values.h"
#include "ValueCost.h"
#include "ValueParts.h"
#include "om/Diagnostics.h"
#include "om/OMUtils.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/StringSet.h"
#include <atomic>
#include <cstring>
#include <deque>

using namespace tessark::om;
using namespace tessark::om::evaluator;
using namespace tessark::om::evaluator::detail;
using llvm::cast;
using llvm::dyn_cast;
using llvm::isa;
using llvm::StringRef;

// `nodeFlag` is true for unsigned numbers. Up to 64 bits the value comes from the first inline
// word, and bits above the width are cut off; wider numbers are read from all their words.
llvm::APSInt IntegerValue::getValue() const {
  if (nodeBits <= 64)
    return llvm::APSInt(llvm::APInt(nodeBits, inlineWords[0],
                                    /*isSigned=*/false,
                                    /*implicitTrunc=*/true),
                        nodeFlag);
  return llvm::APSInt(llvm::APInt(nodeBits, getWords()), nodeFlag);
}

std::string IntegerValue::toString() const {
  llvm::SmallString<32> text;
  // The sign follows `nodeFlag`: the 8 bits 0xFF give "255" when unsigned and "-1" when signed.
  getValue().toString(text, 10, !nodeFlag);
  return std::string(text);
}

// Relies on `fields` and the fields of the class having the same order. The search is linear, the
// first of two equal names wins, and an unknown name gives null.
ValueNode *ObjectValue::getField(StringRef name) const {
  for (size_t i = 0, e = fields.size(); i != e; ++i)
    if (cls->fields[i].name == name)
      return fields[i];
  return nullptr;
}

// A plain string returns its own text. A concatenation is flattened on the first call, and later
// calls return the same buffer, so the result lives as long as the owner.
StringRef StringValue::getValue() const {
  if (parts.empty())
    return value;
  std::string &text = flat->text;
  // Threads that arrive during the flattening wait here until the text is complete.
  std::call_once(flat->built, [&] {
    text.reserve(size);
    // Depth first on an explicit stack: concatenations may nest deeply.
    llvm::SmallVector<std::pair<const StringValue *, size_t>> stack = {
        {this, 0}};
    // Each entry holds a string and the number of its next part. For "a" + ("b" + "c") the leaves
    // are reached in the order a, b, c; a part that occurs twice is appended twice.
    while (!stack.empty()) {
      auto &[string, next] = stack.back();
      if (string->parts.empty()) {
        text += string->value;
        stack.pop_back();
        continue;
      }
      if (next == string->parts.size()) {
        stack.pop_back();
        continue;
      }
      // `next` is advanced before the push, because `push_back` may move the stack and leave
      // `string` and `next` dangling.
      const StringValue *part = string->parts[next++];
      stack.push_back({part, 0});
    }
  });
  return text;
}

// Like `StringValue::getValue`, this copies on the first call for a concatenation and returns the
// list's own array otherwise. Callers that need a single pass can use `ListCursor` and avoid the
// copy.
llvm::ArrayRef<ValueNode *> ListValue::getElements() const {
  if (parts.empty())
    return elements;
  std::vector<ValueNode *> &all = flat->elements;
  std::call_once(flat->built, [&] {
    all.reserve(size);
    ListCursor cursor(*this);
    // Null marks the end of the walk, so a null element would cut the result short.
    while (const ValueNode *element = cursor.next())
      all.push_back(const_cast<ValueNode *>(element));
  });
  return all;
}

// Returns the next element in order, or null at the end. The stack holds the lists still open with
// their next index: for [1, 2] + [3] it yields 1 and 2 from the first part, then 3, then null.
// Empty lists are popped without yielding anything.
const ValueNode *ListCursor::next() {
  while (!stack.empty()) {
    auto &[list, index] = stack.back();
    llvm::ArrayRef<const ListValue *> parts = list->getParts();
    if (parts.empty()) {
      llvm::ArrayRef<ValueNode *> elements = list->getOwnElements();
      if (index < elements.size())
        return elements[index++];
      stack.pop_back();
      continue;
    }
    // Read before the pop below, which makes `list` and `index` invalid; `parts` views memory of
    // the list itself and stays usable.
    const ListValue *part = parts[index++];
    // The last part replaces its concatenation, so that a chain of appends
    // keeps the stack short.
    if (index == parts.size())
      stack.pop_back();
    stack.push_back({part, 0});
  }
  return nullptr;
}

// Counts a value without what it refers to, and without building a cache. A 64-bit integer costs
// 32 + 8 = 40 bytes, a plain string of 5 bytes 37, and a concatenation of 3 parts 32 + 3 * 8 = 56
// however long the parts are.
uint64_t ValueCost::of(const ValueNode &value) {
  if (auto *number = dyn_cast<IntegerValue>(&value))
    return integer(number->getBitWidth());
  if (auto *text = dyn_cast<StringValue>(&value))
    return text->getParts().empty() ? string(text->getSize())
                                    : concatenation(text->getParts().size());
  if (auto *list = dyn_cast<ListValue>(&value))
    return list->isConcat() ? concatenation(list->getParts().size())
                            : ValueCost::list(list->getOwnElements().size());
  // The size is computed from the steps, so asking for the cost does not render the path.
  if (auto *path = dyn_cast<BasePathValue>(&value))
    return node + path->getTextSize();
  if (auto *path = dyn_cast<PathValue>(&value))
    return node + path->getTextSize();
  // The remaining classes count their node alone, objects included.
  return node;
}

/// One typed bump allocator per value class runs the destructors of its
/// values when the owner goes.
struct ValueOwner::Storage {
  llvm::SpecificBumpPtrAllocator<UnknownValue> unknowns;
  llvm::SpecificBumpPtrAllocator<IntegerValue> integers;
  llvm::SpecificBumpPtrAllocator<StringValue> strings;
  llvm::SpecificBumpPtrAllocator<ListValue> lists;
  llvm::SpecificBumpPtrAllocator<ObjectValue> objects;
  llvm::SpecificBumpPtrAllocator<BasePathValue> basePaths;
  llvm::SpecificBumpPtrAllocator<PathValue> paths;
  llvm::SpecificBumpPtrAllocator<ReferenceValue> references;
  llvm::SpecificBumpPtrAllocator<SymbolRefValue> symbolRefs;
  // The caches of concatenations hold a string or vector and a `once_flag`, so they need a
  // destructor and cannot live in `arena`.
  llvm::SpecificBumpPtrAllocator<FlatText> flatTexts;
  llvm::SpecificBumpPtrAllocator<FlatElements> flatElements;
  llvm::SpecificBumpPtrAllocator<PathSteps> pathSteps;
  // A deque, because `saveClass` hands out pointers to its entries and `push_back` at the end does
  // not move them.
  std::deque<ClassDescription> classes;
  // A deque for the same reason: `SavedSteps` and `PathSteps` view the vectors in it.
  std::deque<std::vector<PathStep>> steps;
  // Holds one copy of each saved text; the keys stay in place when the table grows.
  llvm::StringSet<llvm::BumpPtrAllocator> names;
  /// Origins and their actual parameters, the texts of strings and paths,
  /// and the elements and parts of lists and strings: what needs no
  /// destructor.
  llvm::BumpPtrAllocator arena;
  /// The types the values and classes of this owner have, one reference
  /// each.
  llvm::DenseSet<const ValueType *> heldTypes;
};

// Gives owners distinct ids, starting from 1. A type remembers its last holder by id, so a new
// owner at the address of a destroyed one is not mistaken for it.
static std::atomic<uint64_t> lastOwnerId{0};

ValueOwner::ValueOwner()
    : storage(std::make_unique<Storage>()), id(++lastOwnerId) {}
ValueOwner::~ValueOwner() {
  // Gives back the one count per type that this owner took. The values are destroyed after this,
  // along with `storage`, so their destructors must not read their types.
  for (const ValueType *type : storage->heldTypes)
    ValueType::release(type);
}

// Takes a count the first time this owner sees the type; the set keeps a repeated call from taking
// another. `lastHolder` merely remembers the latest owner, so two owners may overwrite each
// other's id without harm to the counts.
void ValueOwner::holdTypeSlow(const ValueType *type) {
  if (storage->heldTypes.insert(type).second)
    ValueType::retain(type);
  type->lastHolder.store(id, std::memory_order_relaxed);
}

void ValueOwner::adoptType(ValueTypeRef ref) {
  const ValueType *type = ref.get();
  // A newly held type takes over the count of `ref`. If the owner already holds the type, `ref`
  // keeps its count and gives it back when it goes out of scope.
  if (storage->heldTypes.insert(type).second)
    ref.take();
  type->lastHolder.store(id, std::memory_order_relaxed);
}

std::shared_ptr<ValueOwner> ValueOwner::create() {
  return std::shared_ptr<ValueOwner>(new ValueOwner());
}

// The memory is freed with the owner and no destructor is run on it, so it suits plain data.
void *ValueOwner::allocate(size_t bytes, size_t alignment) {
  return storage->arena.Allocate(bytes, llvm::Align(alignment));
}

// Makes a new copy on each call, unlike `save`, which shares equal texts. An empty text takes no
// memory and comes back with a null data pointer.
StringRef ValueOwner::copy(StringRef text) {
  if (text.empty())
    return StringRef();
  char *data = storage->arena.Allocate<char>(text.size());
  std::memcpy(data, text.data(), text.size());
  return StringRef(data, text.size());
}

// Returns the stored key, so saving an equal text twice gives the same address.
StringRef ValueOwner::save(StringRef string) {
  return storage->names.insert(string).first->getKey();
}

SavedSteps ValueSharing::saveSteps(ValueOwner &owner,
                                   std::vector<PathStep> steps) {
  if (steps.empty())
    return SavedSteps();
  // Moved into the deque first and viewed afterwards, so that the view refers to the saved vector
  // and not to the argument.
  owner.storage->steps.push_back(std::move(steps));
  return SavedSteps(owner.storage->steps.back());
}

// Takes over a class description and keeps alive the types it names; the returned pointer is valid
// for the life of the owner.
const ClassDescription *ValueOwner::saveClass(ClassDescription cls) {
  if (!cls.type)
    cls.type = holdType(ValueType::getObject(cls.name).get());
  else
    holdType(cls.type);
  // Parameters and fields without a type are skipped.
  for (const std::vector<NamedType> *list : {&cls.params, &cls.fields})
    for (const NamedType &entry : *list)
      if (entry.type)
        holdType(entry.type);
  // Dropped after the types above are held, since the old holder may have been the last to keep
  // them alive.
  cls.typeHolder = nullptr;
  storage->classes.push_back(std::move(cls));
  return &storage->classes.back();
}

const ObjectOrigin *
ValueOwner::createOrigin(StringRef location,
                         llvm::ArrayRef<const ValueNode *> actuals) {
  // Copies the pointers, not the values, so the actuals must live as long as the origin.
  auto *copy = storage->arena.Allocate<const ValueNode *>(actuals.size());
  std::uninitialized_copy(actuals.begin(), actuals.end(), copy);
  return new (storage->arena.Allocate<ObjectOrigin>())
      ObjectOrigin{location.empty() ? StringRef() : save(location),
                   llvm::ArrayRef(copy, actuals.size())};
}

UnknownValue *ValueOwner::createUnknown(const ValueType *type) {
  return new (storage->unknowns.Allocate()) UnknownValue(holdType(type));
}

/// The words of `value` for an `IntegerValue`: its own, or a copy in
/// `arena` when they are not held inline.
static const uint64_t *integerWords(const llvm::APSInt &value,
                                    llvm::BumpPtrAllocator &arena) {
  // The words returned here belong to `value`, which may be a temporary, so the new node has to
  // copy them while it is constructed. Wider numbers get words in the arena: 200 bits take 4.
  if (value.getBitWidth() <= IntegerValue::kInlineBits)
    return value.getRawData();
  unsigned n = value.getNumWords();
  auto *words = arena.Allocate<uint64_t>(n);
  std::copy_n(value.getRawData(), n, words);
  return words;
}

// The type is immortal, so it goes in without `holdType`; the same holds for the strings, paths
// and references made below.
IntegerValue *ValueOwner::createOMInteger(const llvm::APSInt &value) {
  return new (storage->integers.Allocate())
      IntegerValue(ValueType::getOMInteger(), value.getBitWidth(),
                   value.isUnsigned(), integerWords(value, storage->arena));
}

// Builds a number of up to 128 bits from two words without going through an `APSInt`.
IntegerValue *ValueOwner::createOMInteger(unsigned width, bool isUnsigned,
                                          uint64_t low, uint64_t high) {
  assert(width <= IntegerValue::kInlineBits && "too wide to hold inline");
  uint64_t words[2] = {low, high};
  // Clears the bits above the width. Width 8 keeps the low byte, as all ones shifted right by 56
  // leave 0xFF; width 0 is a case of its own because a shift by 64 is undefined.
  if (width < 64) {
    words[0] &= width ? ~uint64_t(0) >> (64 - width) : 0;
    words[1] = 0;
  } else if (width < 128) {
    // Width 100 keeps the low 36 bits of the high word. Width 64 would shift by 64 and so is
    // handled apart; width 128 needs no mask.
    words[1] &= width == 64 ? 0 : ~uint64_t(0) >> (128 - width);
  }
  return new (storage->integers.Allocate())
      IntegerValue(ValueType::getOMInteger(), width, isUnsigned, words);
}

// Width and signedness are taken from `value`, not from `type`, so the caller must pass a pair
// that agrees.
IntegerValue *ValueOwner::createBuiltinInteger(const ValueType *type,
                                               const llvm::APSInt &value) {
  return new (storage->integers.Allocate())
      IntegerValue(holdType(type), value.getBitWidth(), value.isUnsigned(),
                   integerWords(value, storage->arena));
}

// The single bit is stored as signed, so true reads as -1 when taken as a number.
IntegerValue *ValueOwner::createBool(bool value) {
  return createBuiltinInteger(
      ValueType::getBool(),
      llvm::APSInt(llvm::APInt(1, value), /*isUnsigned=*/false));
}

StringValue *ValueOwner::createString(StringRef value) {
  return new (storage->strings.Allocate())
      StringValue(ValueType::getString(), copy(value));
}

// `size` must be the sum of the sizes of the parts, which is not computed here. `parts` must not
// be empty, because a string without parts is read as a plain one. The parts are shared, so they
// have to outlive the result.
StringValue *
ValueOwner::createStringConcat(llvm::ArrayRef<const StringValue *> parts,
                               uint64_t size) {
  return new (storage->strings.Allocate())
      StringValue(ValueType::getString(), copy(parts), size,
                  new (storage->flatTexts.Allocate()) FlatText());
}

ListValue *ValueOwner::createList(const ValueType *type,
                                  llvm::ArrayRef<ValueNode *> elements) {
  return new (storage->lists.Allocate())
      ListValue(holdType(type), copy(elements));
}

ListValue *
ValueOwner::createConcatenation(const ValueType *type,
                                llvm::ArrayRef<const ListValue *> parts) {
  // The sum has to be exact: bounds checks and `getListElement` go by sizes and do not flatten the
  // list.
  uint64_t size = 0;
  for (const ListValue *part : parts)
    size += part->getSize();
  return new (storage->lists.Allocate())
      ListValue(holdType(type), copy(parts), size,
                new (storage->flatElements.Allocate()) FlatElements());
}

// Keeps the pointer `cls`, so the description must outlive the object, as one from `saveClass` on
// the same owner does.
ObjectValue *ValueOwner::createObject(const ClassDescription *cls) {
  return new (storage->objects.Allocate()) ObjectValue(cls);
}

PathSteps::PathSteps(const BasePathValue *prefix, SavedSteps steps)
    : prefix(prefix), own(steps.get()),
      count(prefix ? prefix->steps->count : 0),
      bytes(prefix ? prefix->steps->bytes : 0) {
  // The totals start from those of the prefix, so making a path costs time for its own steps only.
  // After a prefix "Top/a" with 5 bytes, the step "Mid/b" gives 2 steps and 10 bytes, and a text
  // size of 11 with the ":".
  count += own.size();
  for (const PathStep &step : own)
    bytes += step.module.size() + 1 + step.instance.size();
}

llvm::SmallVector<const PathSteps *> PathSteps::getChain() const {
  // Walked without recursion: base paths may extend each other deeply.
  llvm::SmallVector<const PathSteps *> chain = {this};
  // Collected from this path back to the first base path, then reversed so that the outermost
  // steps come first.
  for (const BasePathValue *base = prefix; base; base = base->steps->prefix)
    chain.push_back(base->steps);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

llvm::ArrayRef<PathStep> PathSteps::get() const {
  // Without a prefix the saved steps are the whole path, and nothing is copied.
  if (!prefix)
    return own;
  std::call_once(joined, [&] {
    all.reserve(count);
    for (const PathSteps *steps : getChain())
      all.insert(all.end(), steps->own.begin(), steps->own.end());
  });
  return all;
}

/// The path string notation of the steps, the text that `printBasePath` and
/// `printPath` write before the module.
void PathSteps::appendText(std::string &text) const {
  // Kept across the whole chain, so that a ":" also separates the last step of one base path from
  // the first step of the next.
  bool first = true;
  for (const PathSteps *steps : getChain()) {
    for (const PathStep &step : steps->own) {
      if (!first)
        text += ':';
      first = false;
      text += step.module;
      text += '/';
      text += step.instance;
    }
  }
}

llvm::ArrayRef<PathStep> BasePathValue::getSteps() const {
  return steps->get();
}

uint64_t BasePathValue::getTextSize() const { return steps->getTextSize(); }

StringRef BasePathValue::getText() const {
  // The text is cached in the `PathSteps` of this value. A path that extends this one has its own,
  // so the two texts do not mix.
  return steps->getText([&](std::string &text) {
    text.reserve(getTextSize());
    steps->appendText(text);
  });
}

llvm::ArrayRef<PathStep> PathValue::getSteps() const { return steps->get(); }

/// A path string: the steps, each followed by ":", then the module, ">" and
/// the target, and the field selectors.
uint64_t PathValue::getTextSize() const {
  // Must agree with what `getText` appends. For the step "Top/a", module "Mid", target "w" and no
  // field it gives 5 + 1 + 3 + 2 = 11, the length of "Top/a:Mid>w".
  return steps->getTextSize() + (steps->size() ? 1 : 0) + module.size() +
         (ref.empty() ? 0 : 1 + ref.size()) + field.size();
}

StringRef PathValue::getText() const {
  return steps->getText([&](std::string &text) {
    text.reserve(getTextSize());
    steps->appendText(text);
    // The ":" goes between steps and module, so a path without steps starts with its module.
    if (steps->size())
      text += ':';
    text += module;
    if (!ref.empty()) {
      text += '>';
      text += ref;
    }
    text += field;
  });
}

BasePathValue *ValueOwner::createBasePath(bool frozen,
                                          std::vector<PathStep> steps) {
  return ValueSharing::createBasePath(
      *this, frozen, nullptr, ValueSharing::saveSteps(*this, std::move(steps)));
}

BasePathValue *ValueSharing::createBasePath(ValueOwner &owner, bool frozen,
                                            const BasePathValue *prefix,
                                            SavedSteps steps) {
  ValueOwner::Storage &storage = *owner.storage;
  return new (storage.basePaths.Allocate()) BasePathValue(
      ValueType::getBasePath(frozen), frozen,
      new (storage.pathSteps.Allocate()) PathSteps(prefix, steps));
}

PathValue *ValueOwner::createPath(bool frozen,
                                  std::optional<TargetKind> targetKind,
                                  std::vector<PathStep> steps, StringRef module,
                                  StringRef ref, StringRef field) {
  // The texts are copied into the owner here, because `ValueSharing::createPath` stores the views
  // it is given.
  return ValueSharing::createPath(
      *this, frozen, targetKind, nullptr,
      ValueSharing::saveSteps(*this, std::move(steps)), copy(module), copy(ref),
      copy(field));
}

StringRef ValueSharing::copy(ValueOwner &owner, StringRef text) {
  return owner.copy(text);
}

PathValue *ValueSharing::createPath(ValueOwner &owner, bool frozen,
                                    std::optional<TargetKind> targetKind,
                                    const BasePathValue *prefix,
                                    SavedSteps steps, StringRef module,
                                    StringRef ref, StringRef field) {
  ValueOwner::Storage &storage = *owner.storage;
  return new (storage.paths.Allocate())
      PathValue(ValueType::getPath(frozen), frozen, targetKind,
                new (storage.pathSteps.Allocate()) PathSteps(prefix, steps),
                module, ref, field);
}

// Has no target kind, steps or names, so its text is empty.
PathValue *ValueOwner::createEmptyPath(bool frozen) {
  return createPath(frozen, std::nullopt, {}, "", "", "");
}

ReferenceValue *ValueOwner::createReference(StringRef module, StringRef name) {
  return new (storage->references.Allocate())
      ReferenceValue(ValueType::getReference(), module.str(), name.str());
}

SymbolRefValue *ValueOwner::createSymbolRef(StringRef name) {
  return new (storage->symbolRefs.Allocate())
      SymbolRefValue(ValueType::getSymbolRef(), name.str());
}

/// Element `index` of `list`, found through its parts by their sizes.
static const ValueNode *getListElement(const ListValue &list, uint64_t index) {
  // `index` must be below the size of the list. With parts of 2 and 3 elements, index 4 becomes 2
  // after the first part is passed and selects the last element of the second; empty parts are
  // passed over. Nothing is flattened.
  const ListValue *current = &list;
  while (current->isConcat()) {
    for (const ListValue *part : current->getParts()) {
      if (index < part->getSize()) {
        current = part;
        break;
      }
      index -= part->getSize();
    }
  }
  return current->getOwnElements()[index];
}

// Follows field names and list indices separated by dots, such as "a.2.b", starting at `root`. The
// first segment that does not fit its value ends the walk with an error.
llvm::Expected<const ValueNode *>
tessark::om::evaluator::lookupPath(const ValueNode &root, StringRef path) {
  const ValueNode *value = &root;
  if (path.empty())
    return value;
  llvm::SmallVector<StringRef> segments;
  // Empty segments are kept, so in "a..b" an empty name is looked up and not skipped.
  path.split(segments, '.');
  for (StringRef segment : segments) {
    if (auto *object = dyn_cast<ObjectValue>(value)) {
      value = object->getField(segment);
      if (!value) {
        // The names are gathered on failure only, to suggest a similar field in the message.
        std::vector<StringRef> names;
        for (const NamedType &field : object->getClass().fields)
          names.push_back(field.name);
        return llvm::createStringError(
            llvm::inconvertibleErrorCode(),
            "class '" + object->getClassName() + "' has no field '" + segment +
                "'" + tessark::suggestName(segment, names, "fields"));
      }
      continue;
    }
    if (auto *list = dyn_cast<ListValue>(value)) {
      uint64_t index;
      // `getAsInteger` returns true on failure, so text, negative numbers and numbers too large
      // for 64 bits are refused along with indices past the end.
      if (segment.getAsInteger(10, index) || index >= list->getSize())
        return llvm::createStringError(
            llvm::inconvertibleErrorCode(),
            "'" + segment + "' is no index of a list of " +
                llvm::Twine(list->getSize()) + " elements");
      value = getListElement(*list, index);
      continue;
    }
    // Reached when segments are left but the value is neither an object nor a list.
    return llvm::createStringError(llvm::inconvertibleErrorCode(),
                                   "cannot select '" + segment +
                                       "' in a value of type " +
                                       value->getType()->getName());
  }
  return value;
}
