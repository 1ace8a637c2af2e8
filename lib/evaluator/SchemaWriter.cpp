//===- SchemaWriter.cpp - JSON Schema of one class's evaluation -----------===//
//
// The schema is written from the classes' declared field types, not from an
// evaluation: every evaluation of the class validates against it. It is kept
// plain for code generators: one named definition per class, nullable values
// as `type` lists or an `anyOf` with null, and the generic value (a
// recursive `anyOf`) only where a field is `!om.any`. Nested list types are
// written with a counter rather than recursion, so no type costs machine
// stack.
//
//===----------------------------------------------------------------------===//

#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/SymbolTable.h"
#include "om/Evaluator/Schema.h"
#include "om/OMTypes.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/StringSet.h"
#include "llvm/Support/JSON.h"

#include <deque>

using namespace mlir;
using namespace tessark::om;
using namespace tessark::om::evaluator;

namespace {

/// The definitions that values other than objects of a class refer to.
enum class Helper {
  ObjectReference,
  Path,
  BasePath,
  InnerReference,
  SymbolReference,
  Value,
  GenericObject,
  // Sizes the arrays indexed by Helper and ends the loops over them, so it has to stay last.
  NumHelpers
};

// Indexed by the enumerator's value, so the order here must match Helper. These are only the
// preferred names; collectClasses derives the final ones.
constexpr llvm::StringLiteral kHelperNames[] = {
    "ObjectReference", "Path",  "BasePath",     "InnerReference",
    "SymbolReference", "Value", "GenericObject"};

class SchemaWriter {
public:
  // The symbol table is built once from the module's top level, and noteType resolves class names
  // through it.
  SchemaWriter(llvm::raw_ostream &os, ModuleOp module, unsigned indent)
      : json(os, indent), symbols(module) {}

  void write(ClassLike root);

private:
  /// The classes reachable from `root`, in breadth-first field order.
  void collectClasses(ClassLike root);
  void noteType(Type type, std::deque<ClassLike> &queue);
  void writeClass(ClassLike cls);
  void writeValue(Type type);
  void writeHelper(Helper helper);
  void writeRef(StringRef name);
  void writeNullableRef(StringRef name);
  // Gives a usable name only after collectClasses has filled helperNames; until then the entries
  // are empty strings.
  std::string helperName(Helper helper) const {
    return helperNames[size_t(helper)];
  }

  llvm::json::OStream json;
  SymbolTable symbols;
  // Keyed by symbol name and iterated in insertion order, so the definitions come out in the order
  // the classes were discovered, root first. Doubles as the visited set of the traversal.
  llvm::MapVector<StringRef, ClassLike> classes;
  // Set while classes are collected and read by write, which defines only the marked helpers. A
  // reference to an unmarked helper would point at an entry that $defs lacks.
  bool used[size_t(Helper::NumHelpers)] = {};
  /// Helper names, made unique against the class names.
  std::string helperNames[size_t(Helper::NumHelpers)];
};

} // namespace

// Records what a field of this type will make writeValue refer to. The two functions classify
// types in parallel: a type that writeValue sends to some helper must mark that same helper here.
// Lists are stripped first, since only the innermost element type can name a definition.
void SchemaWriter::noteType(Type type, std::deque<ClassLike> &queue) {
  while (auto list = dyn_cast<ListType>(type))
    type = list.getElementType();
  if (auto classType = dyn_cast<ClassType>(type)) {
    used[size_t(Helper::ObjectReference)] = true;
    StringRef name = classType.getClassName().getValue();
    auto cls = symbols.lookup<ClassLike>(name);
    // Only the first insertion queues the class, so classes that refer to themselves or to each
    // other are visited once and the traversal ends.
    if (cls && classes.insert({name, cls}).second)
      queue.push_back(cls);
    // A class name that does not resolve gets no definition of its own; writeValue refers to the
    // generic value instead, so that one has to exist.
    if (!cls)
      used[size_t(Helper::Value)] = true;
  } else if (isa<PathType, FrozenPathType>(type)) {
    used[size_t(Helper::Path)] = true;
  } else if (isa<BasePathType, FrozenBasePathType>(type)) {
    used[size_t(Helper::BasePath)] = true;
  } else if (isa<ReferenceType>(type)) {
    used[size_t(Helper::InnerReference)] = true;
  } else if (isa<SymbolRefType>(type)) {
    // Integers and strings are written inline as type lists and need no helper. Whatever matches
    // none of the tests falls back to the generic value, as in the last branch of writeValue.
    used[size_t(Helper::SymbolReference)] = true;
  } else if (!isa<OMIntegerType, IntegerType, StringType>(type)) {
    used[size_t(Helper::Value)] = true;
  }
}

void SchemaWriter::collectClasses(ClassLike root) {
  std::deque<ClassLike> queue{root};
  // The root is entered before the loop, so a field that leads back to it does not queue it again.
  classes.insert({root.getSymName(), root});
  while (!queue.empty()) {
    ClassLike cls = queue.front();
    queue.pop_front();
    DictionaryAttr types = cls.getFieldTypes();
    for (Attribute name : cls.getFieldNames()) {
      // A class without a type dictionary, or a field without an entry in it, yields a null type.
      // It counts as the generic value, matching what writeValue does with a null type.
      auto type =
          types ? types.getAs<TypeAttr>(cast<StringAttr>(name)) : TypeAttr();
      if (type)
        noteType(type.getValue(), queue);
      else
        used[size_t(Helper::Value)] = true;
    }
  }
  // The generic value names every other form.
  if (used[size_t(Helper::Value)])
    for (Helper helper : {Helper::ObjectReference, Helper::Path,
                          Helper::BasePath, Helper::InnerReference,
                          Helper::SymbolReference, Helper::GenericObject})
      used[size_t(helper)] = true;
  // Runs after the traversal because the names must avoid the complete set of classes, with which
  // they share $defs. With a class named Path the helper becomes Path_, and with a class Path_ as
  // well it becomes Path__.
  for (size_t i = 0; i != size_t(Helper::NumHelpers); ++i) {
    std::string name = kHelperNames[i].str();
    while (classes.count(name))
      name += "_";
    helperNames[i] = name;
  }
}

/// A name from the model as JSON can hold it: invalid UTF-8 repaired, as the
/// evaluation's JSON repairs it.
static std::string jsonText(StringRef text) {
  return llvm::json::isUTF8(text) ? text.str() : llvm::json::fixUTF8(text);
}

/// `name` as a JSON Pointer token inside a URI fragment.
static std::string pointerToken(StringRef name) {
  std::string token;
  for (unsigned char c : name) {
    // Two escapings are combined: JSON Pointer reserves the tilde and the slash, and a URI
    // fragment allows only certain characters bare. The name a/b~c becomes a~1b~0c.
    if (c == '~')
      token += "~0";
    else if (c == '/')
      token += "~1";
    else if (llvm::isAlnum(c) ||
             llvm::StringRef("-._!$&'()*+,;=:@").contains(c))
      token += c;
    else
      token += "%" + llvm::utohexstr(c >> 4) + llvm::utohexstr(c & 15);
  }
  return token;
}

void SchemaWriter::writeRef(StringRef name) {
  // The name is repaired before it is escaped, because writeClass uses the repaired text as the
  // key in $defs and the pointer has to match that key.
  json.object([&] {
    json.attribute("$ref", "#/$defs/" + pointerToken(jsonText(name)));
  });
}

void SchemaWriter::writeNullableRef(StringRef name) {
  // Emits a member, not a whole schema, so the caller must already have an object open.
  json.attributeArray("anyOf", [&] {
    writeRef(name);
    json.object([&] { json.attribute("type", "null"); });
  });
}

/// Writes the members of the schema of a value of `type`.
void SchemaWriter::writeValue(Type type) {
  // Must come before the printing and casts below, which need a non-null type.
  if (!type) {
    writeNullableRef(helperName(Helper::Value));
    return;
  }
  // Written once, at the outermost level, with the full type including its lists.
  json.attribute("description", [&] {
    std::string text;
    llvm::raw_string_ostream os(text);
    type.print(os);
    return text;
  }());
  // Each list level opens an array schema whose items hold the next one.
  unsigned depth = 0;
  // For a list of lists of strings, depth reaches 2: two nested array schemas are opened, the
  // string type is written into the inner items, and the loop at the end closes both. Each level
  // admits null, so a list may be null as well as its elements.
  while (auto list = dyn_cast<ListType>(type)) {
    json.attributeArray("type", [&] {
      json.value("array");
      json.value("null");
    });
    json.attributeBegin("items");
    json.objectBegin();
    type = list.getElementType();
    ++depth;
  }
  // A signless `i1` is a boolean; `si1` and `ui1` are integers.
  auto builtin = dyn_cast<IntegerType>(type);
  bool boolean = builtin && builtin.isSignless() && builtin.getWidth() == 1;
  // So i8, si1 and ui1 are written as integers, while i1 goes to the boolean branch.
  if (isa<OMIntegerType>(type) || (builtin && !boolean)) {
    json.attributeArray("type", [&] {
      json.value("integer");
      json.value("null");
    });
  } else if (boolean) {
    json.attributeArray("type", [&] {
      json.value("boolean");
      json.value("null");
    });
  } else if (isa<StringType>(type)) {
    json.attributeArray("type", [&] {
      json.value("string");
      json.value("null");
    });
  } else if (auto classType = dyn_cast<ClassType>(type)) {
    StringRef name = classType.getClassName().getValue();
    // An object appears in full at its first occurrence and as an anchor reference when met again,
    // so a class-typed field has to accept both forms besides null.
    json.attributeArray("anyOf", [&] {
      writeRef(classes.count(name) ? name
                                   : StringRef(helperName(Helper::Value)));
      writeRef(helperName(Helper::ObjectReference));
      json.object([&] { json.attribute("type", "null"); });
    });
  } else if (isa<PathType, FrozenPathType>(type)) {
    writeNullableRef(helperName(Helper::Path));
  } else if (isa<BasePathType, FrozenBasePathType>(type)) {
    writeNullableRef(helperName(Helper::BasePath));
  } else if (isa<ReferenceType>(type)) {
    writeNullableRef(helperName(Helper::InnerReference));
  } else if (isa<SymbolRefType>(type)) {
    writeNullableRef(helperName(Helper::SymbolReference));
  } else {
    writeNullableRef(helperName(Helper::Value));
  }
  // Closes in reverse order of opening: first the schema object inside items, then the items
  // attribute. The writer requires begins and ends to balance.
  for (; depth; --depth) {
    json.objectEnd();
    json.attributeEnd();
  }
}

void SchemaWriter::writeClass(ClassLike cls) {
  std::string name = jsonText(cls.getSymName());
  json.attributeObject(name, [&] {
    json.attribute("description", "An object of class " + name);
    json.attribute("type", "object");
    json.attributeObject("properties", [&] {
      // Here $anchor is a property of the described data, not a schema keyword, because it sits
      // under properties. It is left out of the required list below, so objects without an anchor
      // validate too. The pattern accepts o1 and o12 but not o0 or o01.
      json.attributeObject("$anchor", [&] {
        json.attribute("type", "string");
        json.attribute("pattern", "^o[1-9][0-9]*$");
      });
      // Pins the object to this one class, which tells it apart from other objects inside an
      // anyOf.
      json.attributeObject("class", [&] { json.attribute("const", name); });
      json.attributeObject("fields", [&] {
        json.attribute("type", "object");
        DictionaryAttr types = cls.getFieldTypes();
        ArrayAttr names = cls.getFieldNames();
        json.attributeObject("properties", [&] {
          for (Attribute field : names) {
            auto fieldName = cast<StringAttr>(field);
            auto type = types ? types.getAs<TypeAttr>(fieldName) : TypeAttr();
            json.attributeObject(jsonText(fieldName.getValue()), [&] {
              writeValue(type ? type.getValue() : Type());
            });
          }
        });
        // Nullable does not mean optional: a field whose value is null must still be present, and
        // undeclared fields are rejected.
        json.attributeArray("required", [&] {
          for (Attribute field : names)
            json.value(jsonText(cast<StringAttr>(field).getValue()));
        });
        json.attribute("additionalProperties", false);
      });
    });
    json.attributeArray("required", [&] {
      json.value("class");
      json.value("fields");
    });
    json.attribute("additionalProperties", false);
  });
}

/// An object with the string members `names`, all required.
static void writeRecord(llvm::json::OStream &json,
                        llvm::ArrayRef<StringRef> names,
                        llvm::function_ref<void(StringRef)> member) {
  json.attribute("type", "object");
  json.attributeObject("properties", [&] {
    // The callback fills in the schema of each member, so a member can be narrower than a plain
    // string, as the reference pattern and the path kinds are.
    for (StringRef name : names)
      json.attributeObject(name, [&] { member(name); });
  });
  json.attributeArray("required", [&] {
    for (StringRef name : names)
      json.value(name);
  });
  json.attribute("additionalProperties", false);
}

void SchemaWriter::writeHelper(Helper helper) {
  auto string = [&](StringRef) { json.attribute("type", "string"); };
  json.attributeObject(helperName(helper), [&] {
    switch (helper) {
    case Helper::ObjectReference:
      json.attribute("description",
                     "An object met again: a reference to the anchor (#oN) "
                     "of its first occurrence.");
      // As with $anchor, this $ref is a member of the data: writeRecord places it under
      // properties, where it names a property instead of pointing to a schema.
      writeRecord(json, {"$ref"}, [&](StringRef) {
        json.attribute("type", "string");
        json.attribute("pattern", "^#o[1-9][0-9]*$");
      });
      return;
    case Helper::Path:
      json.attribute("description",
                     "A path: the target kind (null for the empty path) and "
                     "the path string.");
      writeRecord(json, {"kind", "path"}, [&](StringRef name) {
        if (name == "path")
          return string(name);
        json.attributeArray("enum", [&] {
          json.value(nullptr);
          // The enum is built from the dialect's own target kinds, so new kinds appear without a
          // change here. Values in the range that have no kind are skipped.
          for (uint32_t i = 0; i <= getMaxEnumValForTargetKind(); ++i)
            if (auto kind = symbolizeTargetKind(i))
              json.value(stringifyTargetKind(*kind));
        });
      });
      return;
    case Helper::BasePath:
      json.attribute("description", "A base path.");
      writeRecord(json, {"basepath"}, string);
      return;
    case Helper::InnerReference:
      json.attribute("description", "An inner symbol name of module module.");
      writeRecord(json, {"module", "name"}, string);
      return;
    case Helper::SymbolReference:
      json.attribute("description", "A symbol reference.");
      writeRecord(json, {"symbol"}, string);
      return;
    case Helper::GenericObject:
      json.attribute("description", "An object of any class.");
      json.attribute("type", "object");
      json.attributeObject("properties", [&] {
        json.attributeObject("$anchor", [&] {
          json.attribute("type", "string");
          json.attribute("pattern", "^o[1-9][0-9]*$");
        });
        json.attributeObject("class", [&] { string("class"); });
        json.attributeObject("fields", [&] {
          json.attribute("type", "object");
          // Field names are unknown for an object of any class, so each field is accepted as long
          // as its value matches the generic value.
          json.attributeBegin("additionalProperties");
          writeRef(helperName(Helper::Value));
          json.attributeEnd();
        });
      });
      json.attributeArray("required", [&] {
        json.value("class");
        json.value("fields");
      });
      json.attribute("additionalProperties", false);
      return;
    case Helper::Value:
      json.attribute("description", "Any evaluated value (!om.any).");
      // The definition refers to itself through items, and again through the fields of
      // GenericObject, so nesting of any depth is covered by a finite schema. Null is one of the
      // forms, which is why the references to it from items and fields need no null of their own.
      json.attributeArray("anyOf", [&] {
        json.object([&] {
          json.attributeArray("type", [&] {
            for (StringRef type : {"null", "boolean", "integer", "string"})
              json.value(type);
          });
        });
        json.object([&] {
          json.attribute("type", "array");
          json.attributeBegin("items");
          writeRef(helperName(Helper::Value));
          json.attributeEnd();
        });
        for (Helper form : {Helper::GenericObject, Helper::ObjectReference,
                            Helper::Path, Helper::BasePath,
                            Helper::InnerReference, Helper::SymbolReference})
          writeRef(helperName(form));
      });
      return;
    // Only a count, never passed by write; the case keeps the switch complete.
    case Helper::NumHelpers:
      return;
    }
  });
}

void SchemaWriter::write(ClassLike root) {
  // Has to run first: it settles which definitions exist and what the helpers are called, and the
  // output below relies on both.
  collectClasses(root);
  std::string name = jsonText(root.getSymName());
  json.object([&] {
    json.attribute("$schema", "https://json-schema.org/draft/2020-12/schema");
    json.attribute("title", name);
    json.attribute("description",
                   "An evaluation of class " + name +
                       " as om-eval writes it (om-eval --class=" + name + ").");
    // The root is a plain reference without a null or anchor alternative, so a document must be a
    // full object of this class. Draft 2020-12 allows $ref beside other keywords.
    json.attribute("$ref", "#/$defs/" + pointerToken(name));
    json.attributeObject("$defs", [&] {
      for (auto &entry : classes)
        writeClass(entry.second);
      // Helpers follow the classes in enumerator order, which keeps the output the same from run
      // to run.
      for (size_t i = 0; i != size_t(Helper::NumHelpers); ++i)
        if (used[i])
          writeHelper(Helper(i));
    });
  });
}

llvm::Error tessark::om::evaluator::writeEvaluationSchema(
    llvm::raw_ostream &os, ModuleOp module, ClassLike cls,
    const SchemaWriterOptions &options) {
  BoundedOStream bounded(os, options.maxOutputBytes);
  // The writer is a temporary, so it is finished and destroyed before the trailing newline goes
  // out.
  SchemaWriter(bounded, module, options.indent).write(cls);
  bounded << "\n";
  // Buffered output has to reach the bounded stream before the limit is checked, or the last bytes
  // might not be counted. Exceeding the limit is reported through the returned error, after the
  // writer has run to its end.
  bounded.flush();
  return bounded.checkLimit();
}
