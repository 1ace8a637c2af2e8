//===- Values.cpp - Evaluated values and their owner ----------------------===//

#include "om/Evaluator/Values.h"
#include "om/Diagnostics.h"
#include "om/OMUtils.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringSet.h"
#include <deque>

using namespace tessark::om;
using namespace tessark::om::evaluator;
using llvm::cast;
using llvm::dyn_cast;
using llvm::isa;
using llvm::StringRef;

std::string IntegerValue::toString() const {
  llvm::SmallString<32> text;
  value.toString(text, 10, value.isSigned());
  return std::string(text);
}

ValueNode *ObjectValue::getField(StringRef name) const {
  for (size_t i = 0, e = fields.size(); i != e; ++i)
    if (cls->fields[i].name == name)
      return fields[i];
  return nullptr;
}

std::string tessark::om::evaluator::typeToString(mlir::Type type) {
  std::string text;
  llvm::raw_string_ostream os(text);
  type.print(os);
  return text;
}

uint64_t ValueCost::of(const ValueNode &value) {
  if (auto *number = dyn_cast<IntegerValue>(&value))
    return integer(number->getValue().getBitWidth());
  if (auto *text = dyn_cast<StringValue>(&value))
    return string(text->getValue().size());
  if (auto *list = dyn_cast<ListValue>(&value))
    return list->getCost();
  if (auto *path = dyn_cast<BasePathValue>(&value))
    return node + path->getText().size();
  if (auto *path = dyn_cast<PathValue>(&value))
    return node + path->getText().size();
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
  std::deque<ClassDescription> classes;
  llvm::StringSet<llvm::BumpPtrAllocator> names;
};

ValueOwner::ValueOwner() : storage(std::make_unique<Storage>()) {}
ValueOwner::~ValueOwner() = default;

std::shared_ptr<ValueOwner> ValueOwner::create() {
  return std::shared_ptr<ValueOwner>(new ValueOwner());
}

StringRef ValueOwner::save(StringRef string) {
  return storage->names.insert(string).first->getKey();
}

const ClassDescription *ValueOwner::saveClass(ClassDescription cls) {
  storage->classes.push_back(std::move(cls));
  return &storage->classes.back();
}

UnknownValue *ValueOwner::createUnknown(StringRef type) {
  return new (storage->unknowns.Allocate()) UnknownValue(save(type));
}

IntegerValue *ValueOwner::createOMInteger(llvm::APSInt value) {
  return new (storage->integers.Allocate())
      IntegerValue(save("!om.integer"), std::move(value), /*omInteger=*/true);
}

IntegerValue *ValueOwner::createBuiltinInteger(StringRef type,
                                               llvm::APSInt value) {
  return new (storage->integers.Allocate())
      IntegerValue(save(type), std::move(value), /*omInteger=*/false);
}

IntegerValue *ValueOwner::createBool(bool value) {
  return createBuiltinInteger("i1", llvm::APSInt(llvm::APInt(1, value),
                                                 /*isUnsigned=*/false));
}

StringValue *ValueOwner::createString(StringRef value) {
  return new (storage->strings.Allocate())
      StringValue(save("!om.string"), value.str());
}

ListValue *ValueOwner::createList(StringRef elementType,
                                  std::vector<ValueNode *> elements) {
  std::string type = ("!om.list<" + elementType + ">").str();
  uint64_t elementCosts = 0;
  for (const ValueNode *element : elements)
    elementCosts += ValueCost::of(*element);
  uint64_t cost = ValueCost::list(elements.size(), elementCosts);
  return new (storage->lists.Allocate())
      ListValue(save(type), std::move(elements), cost);
}

ListValue *
ValueOwner::createConcatenation(StringRef elementType,
                                llvm::ArrayRef<const ListValue *> parts) {
  std::vector<ValueNode *> elements;
  uint64_t partCosts = 0;
  for (const ListValue *part : parts) {
    llvm::append_range(elements, part->getElements());
    partCosts += part->getCost();
  }
  std::string type = ("!om.list<" + elementType + ">").str();
  return new (storage->lists.Allocate()) ListValue(
      save(type), std::move(elements), ValueCost::concatenation(partCosts));
}

ObjectValue *ValueOwner::createObject(const ClassDescription *cls) {
  std::string type = "!om.class.type<@" + cls->name + ">";
  return new (storage->objects.Allocate()) ObjectValue(save(type), cls);
}

using StepPairs = llvm::SmallVector<std::pair<StringRef, StringRef>>;

static StepPairs getPairs(const std::vector<PathStep> &steps) {
  StepPairs pairs;
  for (const PathStep &step : steps)
    pairs.emplace_back(step.module, step.instance);
  return pairs;
}

BasePathValue *ValueOwner::createBasePath(bool frozen,
                                          std::vector<PathStep> steps) {
  std::string text;
  llvm::raw_string_ostream os(text);
  printBasePath(os, getPairs(steps));
  return new (storage->basePaths.Allocate())
      BasePathValue(save(frozen ? "!om.frozenbasepath" : "!om.basepath"),
                    frozen, std::move(steps), std::move(text));
}

PathValue *ValueOwner::createPath(bool frozen,
                                  std::optional<TargetKind> targetKind,
                                  std::vector<PathStep> steps,
                                  std::string module, std::string ref,
                                  std::string field) {
  std::string text;
  llvm::raw_string_ostream os(text);
  printPath(os, getPairs(steps), module, ref, field);
  return new (storage->paths.Allocate())
      PathValue(save(frozen ? "!om.frozenpath" : "!om.path"), frozen,
                targetKind, std::move(steps), std::move(module), std::move(ref),
                std::move(field), std::move(text));
}

PathValue *ValueOwner::createEmptyPath(bool frozen) {
  return createPath(frozen, std::nullopt, {}, "", "", "");
}

ReferenceValue *ValueOwner::createReference(StringRef module, StringRef name) {
  return new (storage->references.Allocate())
      ReferenceValue(save("!om.ref"), module.str(), name.str());
}

SymbolRefValue *ValueOwner::createSymbolRef(StringRef name) {
  return new (storage->symbolRefs.Allocate())
      SymbolRefValue(save("!om.sym_ref"), name.str());
}

llvm::Expected<const ValueNode *>
tessark::om::evaluator::lookupPath(const ValueNode &root, StringRef path) {
  const ValueNode *value = &root;
  if (path.empty())
    return value;
  llvm::SmallVector<StringRef> segments;
  path.split(segments, '.');
  for (StringRef segment : segments) {
    if (auto *object = dyn_cast<ObjectValue>(value)) {
      value = object->getField(segment);
      if (!value) {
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
      size_t index;
      if (segment.getAsInteger(10, index) ||
          index >= list->getElements().size())
        return llvm::createStringError(
            llvm::inconvertibleErrorCode(),
            "'" + segment + "' is no index of a list of " +
                llvm::Twine(list->getElements().size()) + " elements");
      value = list->getElements()[index];
      continue;
    }
    return llvm::createStringError(llvm::inconvertibleErrorCode(),
                                   "cannot select '" + segment +
                                       "' in a value of type " +
                                       value->getType());
  }
  return value;
}
