//===- HTMLWriter.cpp - Evaluated values as an interactive page -----------===//
//
// The page is a template with the style, the script and the value's JSON
// filled in. The script and style are the files of lib/evaluator/html,
// embedded at build time; the Content-Security-Policy admits exactly them by
// hash, so the page runs nothing else and loads nothing from the network.
//
//===----------------------------------------------------------------------===//

#include "om/Evaluator/Writers.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/Base64.h"
#include "llvm/Support/JSON.h"
#include "llvm/Support/SHA256.h"
#include "llvm/Support/raw_ostream.h"
#include <map>
#include <optional>
#include <vector>

using namespace tessark::om;
using namespace tessark::om::evaluator;
using llvm::StringRef;

namespace {
#include "HTMLAssets.inc"

StringRef asset(const char *data, size_t size) { return StringRef(data, size); }

/// Passes JSON text through for a `<script type="application/json">` block:
/// `<` (which only occurs inside JSON strings) becomes `\u003c`, so that no
/// `</script` or `<!--` can end or alter the block, and U+2028/U+2029 are
/// written as escapes. The text parses to the same JSON value.
class ScriptDataStream : public llvm::raw_ostream {
public:
  explicit ScriptDataStream(llvm::raw_ostream &os) : os(os) {}
  ~ScriptDataStream() override {
    flush();
    os.write(held, numHeld);
  }

private:
  void write_impl(const char *ptr, size_t size) override {
    position += size;
    for (const char *end = ptr + size; ptr != end; ++ptr)
      put(static_cast<unsigned char>(*ptr));
  }
  uint64_t current_pos() const override { return position; }

  void put(unsigned char c) {
    // Held back: a prefix E2 or E2 80 of U+2028/U+2029 in UTF-8.
    if (numHeld == 2) {
      numHeld = 0;
      if (c == 0xA8 || c == 0xA9) {
        os << (c == 0xA8 ? "\\u2028" : "\\u2029");
        return;
      }
      os.write(held, 2);
    } else if (numHeld == 1) {
      numHeld = 0;
      if (c == 0x80) {
        held[1] = char(c);
        numHeld = 2;
        return;
      }
      os.write(held, 1);
    }
    if (c == 0xE2) {
      held[0] = char(c);
      numHeld = 1;
      return;
    }
    if (c == '<') {
      os << "\\u003c";
      return;
    }
    os << char(c);
  }

  llvm::raw_ostream &os;
  char held[2];
  unsigned numHeld = 0;
  uint64_t position = 0;
};

/// Strings and path texts in the details are cut to this many bytes.
constexpr size_t kMaxDetailText = 200;
/// A list in the details shows this many elements.
constexpr size_t kMaxDetailItems = 5;

/// Writes the side table of the page (the `om-details` block):
///
///   {"type": TYPE, "strings": [TEXT, ...], "shapes": [SHAPE, ...],
///    "classes": [[NAME, SHAPE], ...], "files": [TEXT, ...],
///    "locations": [FILE, LINE, COLUMN, ...], "objects": [ENTRY, ...],
///    "values": [SHORT, ...]}
///
/// TYPE is the type of the page's value. Names and types are indices into
/// "strings". The classes are those of the objects shown, in order of first
/// appearance; a SHAPE is [[PARAM, TYPE, ...], [FIELD TYPE, ...]], the
/// parameters by name and the field types in declared order (the data names
/// the fields), -1 for "the class type of the object it holds". There is one
/// ENTRY per object in document order (the order in which the embedded JSON
/// first writes them): [] when its origin was not recorded, else [LOCATION,
/// ACTUAL, ...] with LOCATION the number of a (file, line, column) triple of
/// "locations" or -1. An ACTUAL N >= 0 is the value at position N of the
/// data in document order (every JSON value counts, a `$ref` as one), which
/// the actual is; -1-K is entry K of "values", the short form of an actual
/// the data does not hold. An object with fields declared `!om.any` ends its
/// entry with {FIELD: TYPE}. Classes share shapes, actuals are mostly values
/// the data holds and each short form is bounded, so the table adds little
/// to the page.
class DetailsWriter {
public:
  DetailsWriter(llvm::raw_ostream &os, uint64_t maxBytes)
      : os(os), maxBytes(maxBytes), start(os.tell()) {}
  /// Writes the table, or stops past `maxBytes`, when the page's sink
  /// reports the limit.
  void write(const ValueNode &root);

private:
  template <typename Visit>
  static void walk(const ValueNode &root, Visit visit);
  void collect(const ValueNode &root);
  void writeObject(llvm::json::OStream &json, const ObjectValue &object);
  void writeShort(llvm::json::OStream &json, const ValueNode *value,
                  bool nested);
  static std::string text(StringRef value);
  static std::string cut(StringRef value);

  unsigned stringNumber(StringRef string);
  unsigned shapeOf(const ObjectValue &object);
  unsigned locationNumber(StringRef location);

  static constexpr unsigned kNone = ~0u;
  llvm::raw_ostream &os;
  uint64_t maxBytes, start;
  std::vector<const ObjectValue *> objects;
  llvm::DenseSet<const ClassDescription *> classesSeen;
  /// Per class in order of first appearance, its name and shape.
  std::vector<std::pair<unsigned, unsigned>> classes;
  std::map<std::vector<int64_t>, unsigned> shapeNumbers;
  std::vector<const std::vector<int64_t> *> shapes;
  llvm::StringMap<unsigned> stringNumbers;
  std::vector<StringRef> strings;
  llvm::StringMap<unsigned> locationNumbers, fileNumbers;
  /// Per location, its file, line and column.
  std::vector<int64_t> locations;
  std::vector<StringRef> files;
  /// The position in the data of each actual, or kNone.
  llvm::DenseMap<const ValueNode *, unsigned> positions;
  /// The actuals the data does not hold, numbered in order of use.
  llvm::DenseMap<const ValueNode *, unsigned> valueNumbers;
  std::vector<const ValueNode *> values;
};

/// Valid UTF-8 for the JSON writer.
std::string DetailsWriter::text(StringRef value) {
  return llvm::json::isUTF8(value) ? value.str() : llvm::json::fixUTF8(value);
}

/// The start of `value`, at most `kMaxDetailText` bytes, ending on a whole
/// UTF-8 character.
std::string DetailsWriter::cut(StringRef value) {
  size_t size = std::min(value.size(), kMaxDetailText);
  if (size < value.size())
    while (size && (static_cast<unsigned char>(value[size]) & 0xC0) == 0x80)
      --size;
  return text(value.take_front(size));
}

/// Calls `visit(value, position, first)` for each value in the order in
/// which the JSON writer writes them: depth first, fields in order, each
/// object once (`first`) and then as a reference, each list wherever it is
/// held.
template <typename Visit>
void DetailsWriter::walk(const ValueNode &root, Visit visit) {
  struct Frame {
    const ObjectValue *object;
    size_t next = 0;
    std::optional<ListCursor> cursor;
  };
  llvm::DenseSet<const ObjectValue *> seen;
  std::vector<Frame> work;
  unsigned position = 0;
  auto enter = [&](const ValueNode *value) {
    if (auto *list = llvm::dyn_cast<ListValue>(value)) {
      visit(value, position++, true);
      work.push_back({nullptr, 0, ListCursor(*list)});
      return;
    }
    auto *object = llvm::dyn_cast<ObjectValue>(value);
    bool first = !object || seen.insert(object).second;
    visit(value, position++, first);
    if (object && first)
      work.push_back({object});
  };
  enter(&root);
  while (!work.empty()) {
    Frame &frame = work.back();
    const ValueNode *next = nullptr;
    bool more = true;
    if (frame.cursor) {
      next = frame.cursor->next();
      more = next;
    } else if (frame.next < frame.object->getNumFields()) {
      next = frame.object->getFields()[frame.next++];
    } else {
      more = false;
    }
    if (!more) {
      work.pop_back();
      continue;
    }
    if (next)
      enter(next);
    else
      ++position;
  }
}

unsigned DetailsWriter::stringNumber(StringRef string) {
  auto [it, inserted] = stringNumbers.try_emplace(string, strings.size());
  if (inserted)
    strings.push_back(it->getKey());
  return it->second;
}

/// The shape of the class of `object`, its first object in document order:
/// a field holding an object of the class its type names needs no type.
unsigned DetailsWriter::shapeOf(const ObjectValue &object) {
  const ClassDescription &cls = object.getClass();
  std::vector<int64_t> shape{int64_t(cls.params.size())};
  for (const NamedType &param : cls.params) {
    shape.push_back(stringNumber(param.name));
    shape.push_back(stringNumber(param.getTypeName()));
  }
  for (size_t i = 0, e = object.getNumFields(); i != e; ++i) {
    const ValueNode *value = object.getFields()[i];
    bool held = value && llvm::isa<ObjectValue>(value) &&
                value->getType() == cls.fields[i].type;
    shape.push_back(held ? -1
                         : int64_t(stringNumber(cls.fields[i].getTypeName())));
  }
  auto [it, inserted] =
      shapeNumbers.try_emplace(std::move(shape), shapes.size());
  if (inserted)
    shapes.push_back(&it->first);
  return it->second;
}

/// The number of `location`, `file:line:column` as diagnostics print it.
unsigned DetailsWriter::locationNumber(StringRef location) {
  auto [it, inserted] =
      locationNumbers.try_emplace(location, locations.size() / 3);
  if (!inserted)
    return it->second;
  auto [rest, column] = location.rsplit(':');
  auto [file, line] = rest.rsplit(':');
  auto [fileIt, newFile] = fileNumbers.try_emplace(file, files.size());
  if (newFile)
    files.push_back(fileIt->getKey());
  int64_t lineNumber = 0, columnNumber = 0;
  (void)line.getAsInteger(10, lineNumber);
  (void)column.getAsInteger(10, columnNumber);
  locations.insert(locations.end(),
                   {int64_t(fileIt->second), lineNumber, columnNumber});
  return it->second;
}

void DetailsWriter::collect(const ValueNode &root) {
  walk(root, [&](const ValueNode *value, unsigned, bool first) {
    auto *object = llvm::dyn_cast<ObjectValue>(value);
    if (!object || !first)
      return;
    objects.push_back(object);
    if (classesSeen.insert(&object->getClass()).second)
      classes.push_back(
          {stringNumber(object->getClassName()), shapeOf(*object)});
    const ObjectOrigin *origin = object->getOrigin();
    if (!origin)
      return;
    if (!origin->location.empty())
      locationNumber(origin->location);
    for (const ValueNode *actual : origin->actuals)
      positions.try_emplace(actual, kNone);
  });
  if (positions.empty())
    return;
  walk(root, [&](const ValueNode *value, unsigned position, bool first) {
    auto it = positions.find(value);
    if (first && it != positions.end() && it->second == kNone)
      it->second = position;
  });
}

/// A value in short: scalars as the JSON form has them, with long texts cut
/// ({"$cut": START, "bytes": SIZE} for a string), an object as {"$class":
/// NAME}, a list as {"$list": SIZE, "items": [...]} with its first elements
/// (no items for a list inside a list).
void DetailsWriter::writeShort(llvm::json::OStream &json,
                               const ValueNode *value, bool nested) {
  using Kind = ValueNode::Kind;
  switch (value->getKind()) {
  case Kind::Unknown:
    json.value(nullptr);
    return;
  case Kind::Integer: {
    auto *integer = llvm::cast<IntegerValue>(value);
    if (integer->isBool())
      json.value(integer->getBool());
    else
      json.rawValue(integer->toString());
    return;
  }
  case Kind::String: {
    auto *string = llvm::cast<StringValue>(value);
    if (string->getSize() <= kMaxDetailText) {
      json.value(text(string->getValue()));
      return;
    }
    json.object([&] {
      json.attribute("$cut", cut(string->getValue()));
      json.attribute("bytes", int64_t(string->getSize()));
    });
    return;
  }
  case Kind::BasePath:
    json.object([&] {
      json.attribute("basepath",
                     cut(llvm::cast<BasePathValue>(value)->getText()));
    });
    return;
  case Kind::Path: {
    auto *path = llvm::cast<PathValue>(value);
    json.object([&] {
      if (std::optional<TargetKind> kind = path->getTargetKind())
        json.attribute("kind", stringifyTargetKind(*kind));
      else
        json.attribute("kind", nullptr);
      json.attribute("path", cut(path->getText()));
    });
    return;
  }
  case Kind::Reference: {
    auto *ref = llvm::cast<ReferenceValue>(value);
    json.object([&] {
      json.attribute("module", cut(ref->getModule()));
      json.attribute("name", cut(ref->getName()));
    });
    return;
  }
  case Kind::SymbolRef:
    json.object([&] {
      json.attribute("symbol",
                     cut(llvm::cast<SymbolRefValue>(value)->getName()));
    });
    return;
  case Kind::List: {
    auto *list = llvm::cast<ListValue>(value);
    json.object([&] {
      json.attribute("$list", int64_t(list->getSize()));
      if (nested)
        return;
      json.attributeArray("items", [&] {
        ListCursor cursor(*list);
        for (size_t i = 0; i != kMaxDetailItems; ++i) {
          const ValueNode *element = cursor.next();
          if (!element)
            break;
          writeShort(json, element, /*nested=*/true);
        }
      });
    });
    return;
  }
  case Kind::Object:
    json.object([&] {
      json.attribute("$class",
                     text(llvm::cast<ObjectValue>(value)->getClassName()));
    });
    return;
  }
  llvm_unreachable("unknown value kind");
}

void DetailsWriter::writeObject(llvm::json::OStream &json,
                                const ObjectValue &object) {
  json.array([&] {
    const ObjectOrigin *origin = object.getOrigin();
    if (!origin)
      return;
    if (!origin->location.empty())
      json.value(int64_t(locationNumbers.lookup(origin->location)));
    else
      json.value(-1);
    for (const ValueNode *actual : origin->actuals) {
      unsigned position = positions.lookup(actual);
      if (position != kNone) {
        json.value(int64_t(position));
        continue;
      }
      auto [it, inserted] = valueNumbers.try_emplace(actual, values.size());
      if (inserted)
        values.push_back(actual);
      json.value(-1 - int64_t(it->second));
    }
    const ClassDescription &cls = object.getClass();
    auto isAny = [](const NamedType &field) {
      return field.type && field.type->getKind() == ValueType::Kind::Any;
    };
    if (llvm::none_of(cls.fields, isAny))
      return;
    json.object([&] {
      for (size_t i = 0, e = object.getNumFields(); i != e; ++i)
        if (const ValueNode *field = object.getFields()[i])
          if (isAny(cls.fields[i]))
            json.attribute(text(object.getFieldName(i)),
                           text(field->getType()->getName()));
    });
  });
}

void DetailsWriter::write(const ValueNode &root) {
  collect(root);
  llvm::json::OStream json(os);
  auto full = [&] { return os.tell() - start > maxBytes; };
  json.object([&] {
    json.attribute("type", text(root.getType()->getName()));
    json.attributeArray("strings", [&] {
      for (StringRef string : strings)
        json.value(text(string));
    });
    json.attributeArray("shapes", [&] {
      for (const std::vector<int64_t> *shape : shapes)
        json.array([&] {
          size_t end = 1 + 2 * (*shape)[0];
          json.array([&] {
            for (size_t i = 1; i != end; ++i)
              json.value((*shape)[i]);
          });
          json.array([&] {
            for (size_t i = end; i != shape->size(); ++i)
              json.value((*shape)[i]);
          });
        });
    });
    json.attributeArray("classes", [&] {
      for (auto [name, shape] : classes)
        json.array([&] {
          json.value(int64_t(name));
          json.value(int64_t(shape));
        });
    });
    json.attributeArray("files", [&] {
      for (StringRef file : files)
        json.value(text(file));
    });
    json.attributeArray("locations", [&] {
      for (int64_t number : locations)
        json.value(number);
    });
    json.attributeArray("objects", [&] {
      for (const ObjectValue *object : objects) {
        if (full())
          return;
        writeObject(json, *object);
      }
    });
    json.attributeArray("values", [&] {
      for (const ValueNode *value : values) {
        if (full())
          return;
        writeShort(json, value, /*nested=*/false);
      }
    });
  });
}

std::string sha256Source(StringRef text) {
  std::array<uint8_t, 32> digest = llvm::SHA256::hash(llvm::ArrayRef(
      reinterpret_cast<const uint8_t *>(text.data()), text.size()));
  return "'sha256-" + llvm::encodeBase64(digest) + "'";
}

} // namespace

/// Fills the template: `writeData` and `writeDetails` write the value's
/// JSON and the side table into the page's data stream.
static llvm::Error
writePage(llvm::raw_ostream &out, StringRef rootName,
          const HTMLWriterOptions &options,
          llvm::function_ref<llvm::Error(llvm::raw_ostream &)> writeData,
          llvm::function_ref<void(llvm::raw_ostream &)> writeDetails) {
  BoundedOStream os(out, options.maxOutputBytes);
  StringRef style = asset(htmlStyle, sizeof(htmlStyle));
  StringRef script = asset(htmlScript, sizeof(htmlScript));
  StringRef rest = asset(htmlTemplate, sizeof(htmlTemplate));
  while (!rest.empty()) {
    auto [text, after] = rest.split("{{");
    os << text;
    if (text.size() == rest.size())
      break;
    auto [name, tail] = after.split("}}");
    rest = tail;
    if (name == "CSP") {
      os << "default-src 'none'; base-uri 'none'; form-action 'none'; "
            "script-src "
         << sha256Source(script) << "; style-src " << sha256Source(style);
    } else if (name == "STYLE") {
      os << style;
    } else if (name == "SCRIPT") {
      os << script;
    } else if (name == "META") {
      ScriptDataStream data(os);
      llvm::json::OStream meta(data);
      meta.object([&] {
        meta.attribute("root", llvm::json::isUTF8(rootName)
                                   ? rootName
                                   : llvm::json::fixUTF8(rootName));
      });
    } else if (name == "DETAILS") {
      ScriptDataStream data(os);
      writeDetails(data);
    } else if (name == "DATA") {
      ScriptDataStream data(os);
      if (llvm::Error error = writeData(data))
        return error;
    } else if (name == "CHANGES") {
      ScriptDataStream data(os);
      data << (options.changesJSON.empty() ? StringRef("null")
                                           : StringRef(options.changesJSON));
    }
    if (os.exceeded())
      break;
  }
  return os.checkLimit();
}

llvm::Error
tessark::om::evaluator::writeHTML(llvm::raw_ostream &out,
                                  const ValueNode &value,
                                  const HTMLWriterOptions &options) {
  std::string rootName = options.rootName;
  if (rootName.empty())
    if (auto *object = llvm::dyn_cast<ObjectValue>(&value))
      rootName = object->getClassName().str();
  return writePage(
      out, rootName, options,
      [&](llvm::raw_ostream &data) {
        JSONWriterOptions json;
        json.indent = 0;
        json.maxOutputBytes = options.maxOutputBytes;
        return writeJSON(data, value, json);
      },
      [&](llvm::raw_ostream &data) {
        DetailsWriter(data, options.maxOutputBytes).write(value);
      });
}

llvm::Error tessark::om::evaluator::writeHTMLFromJSON(
    llvm::raw_ostream &out, StringRef json, const HTMLWriterOptions &options) {
  return writePage(
      out, options.rootName, options,
      [&](llvm::raw_ostream &data) {
        data << json.trim();
        return llvm::Error::success();
      },
      [](llvm::raw_ostream &data) { data << "null"; });
}
