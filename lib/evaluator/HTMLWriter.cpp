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
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/Base64.h"
#include "llvm/Support/JSON.h"
#include "llvm/Support/SHA256.h"
#include "llvm/Support/raw_ostream.h"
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

/// Writes the side table of the page (the `om-details` block): the root's
/// type, the classes of the objects shown with their parameter and field
/// types, and for each object in document order (the order in which the
/// embedded JSON writes objects first) its class and, when recorded, the
/// location of the operation that created it and a short form of its actual
/// parameters. Each entry is bounded, so the table stays proportional to the
/// objects and parameters it describes.
class DetailsWriter {
public:
  DetailsWriter(llvm::raw_ostream &os, uint64_t maxBytes)
      : os(os), maxBytes(maxBytes), start(os.tell()) {}
  llvm::Error write(const ValueNode &root);

private:
  void collect(const ValueNode &root);
  void writeObject(llvm::json::OStream &json, const ObjectValue &object);
  void writeActual(llvm::json::OStream &json, const ValueNode *value,
                   bool nested);
  static std::string text(StringRef value);
  static std::string cut(StringRef value);

  llvm::raw_ostream &os;
  uint64_t maxBytes, start;
  std::vector<const ObjectValue *> objects;
  llvm::DenseMap<const ObjectValue *, unsigned> objectNumbers;
  std::vector<const ClassDescription *> classes;
  llvm::DenseMap<const ClassDescription *, unsigned> classNumbers;
  llvm::StringMap<unsigned> locationNumbers;
  std::vector<StringRef> locations;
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

/// Numbers the objects in the order in which the JSON writer first writes
/// them: depth first, fields in order, each object once and each list
/// wherever it is held.
void DetailsWriter::collect(const ValueNode &root) {
  struct Frame {
    const ObjectValue *object;
    size_t next = 0;
    std::optional<ListCursor> cursor;
  };
  std::vector<Frame> work;
  auto enter = [&](const ValueNode *value) {
    if (auto *list = llvm::dyn_cast<ListValue>(value)) {
      work.push_back({nullptr, 0, ListCursor(*list)});
      return;
    }
    auto *object = llvm::dyn_cast<ObjectValue>(value);
    if (!object || !objectNumbers.try_emplace(object, objects.size()).second)
      return;
    objects.push_back(object);
    const ClassDescription *cls = &object->getClass();
    if (classNumbers.try_emplace(cls, classes.size()).second)
      classes.push_back(cls);
    if (const ObjectOrigin *origin = object->getOrigin())
      if (!origin->location.empty() &&
          locationNumbers.try_emplace(origin->location, locations.size())
              .second)
        locations.push_back(origin->location);
    work.push_back({object});
  };
  enter(&root);
  while (!work.empty()) {
    Frame &frame = work.back();
    const ValueNode *next = nullptr;
    if (frame.cursor) {
      next = frame.cursor->next();
    } else {
      while (!next && frame.next < frame.object->getNumFields())
        next = frame.object->getFields()[frame.next++];
    }
    if (!next) {
      work.pop_back();
      continue;
    }
    enter(next);
  }
}

/// An actual parameter in short: scalars as the JSON form has them (long
/// texts cut, {"$cut": START, "bytes": SIZE} for a string), an object as
/// {"$object": N}, its number in document order, or {"$class": NAME} when the
/// page does not show it, a list as {"$list": SIZE, "items": [...]} with its
/// first elements (none for a list inside a list).
void DetailsWriter::writeActual(llvm::json::OStream &json,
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
          writeActual(json, element, /*nested=*/true);
        }
      });
    });
    return;
  }
  case Kind::Object: {
    auto *object = llvm::cast<ObjectValue>(value);
    json.object([&] {
      auto it = objectNumbers.find(object);
      if (it != objectNumbers.end())
        json.attribute("$object", int64_t(it->second));
      else
        json.attribute("$class", text(object->getClassName()));
    });
    return;
  }
  }
  llvm_unreachable("unknown value kind");
}

/// [CLASS] or [CLASS, LOCATION, [ACTUAL, ...]] with LOCATION -1 for none,
/// and then {FIELD: TYPE} for the fields declared `!om.any`.
void DetailsWriter::writeObject(llvm::json::OStream &json,
                                const ObjectValue &object) {
  json.array([&] {
    json.value(int64_t(classNumbers.lookup(&object.getClass())));
    const ObjectOrigin *origin = object.getOrigin();
    bool anyField = llvm::any_of(object.getClass().fields,
                                 [](const NamedType &field) {
                                   return field.type == "!om.any";
                                 });
    if (!origin && !anyField)
      return;
    if (origin && !origin->location.empty())
      json.value(int64_t(locationNumbers.lookup(origin->location)));
    else
      json.value(-1);
    json.array([&] {
      if (origin)
        for (const ValueNode *actual : origin->actuals)
          writeActual(json, actual, /*nested=*/false);
    });
    if (!anyField)
      return;
    json.object([&] {
      for (size_t i = 0, e = object.getNumFields(); i != e; ++i)
        if (const ValueNode *field = object.getFields()[i])
          if (object.getClass().fields[i].type == "!om.any")
            json.attribute(text(object.getFieldName(i)),
                           text(field->getType()));
    });
  });
}

llvm::Error DetailsWriter::write(const ValueNode &root) {
  collect(root);
  llvm::json::OStream json(os);
  auto named = [&](StringRef key, llvm::ArrayRef<NamedType> entries) {
    json.attributeArray(key, [&] {
      for (const NamedType &entry : entries)
        json.array([&] {
          json.value(text(entry.name));
          json.value(text(entry.type));
        });
    });
  };
  bool full = false;
  json.object([&] {
    json.attribute("type", text(root.getType()));
    json.attributeArray("classes", [&] {
      for (const ClassDescription *cls : classes)
        json.object([&] {
          json.attribute("name", text(cls->name));
          named("params", cls->params);
          named("fields", cls->fields);
        });
    });
    json.attributeArray("locations", [&] {
      for (StringRef location : locations)
        json.value(text(location));
    });
    json.attributeArray("objects", [&] {
      for (const ObjectValue *object : objects) {
        if (os.tell() - start > maxBytes) {
          full = true;
          return;
        }
        writeObject(json, *object);
      }
    });
  });
  if (!full)
    return llvm::Error::success();
  return llvm::createStringError(llvm::inconvertibleErrorCode(),
                                 "the output exceeds the limit of " +
                                     llvm::Twine(maxBytes) + " bytes");
}

std::string sha256Source(StringRef text) {
  std::array<uint8_t, 32> digest = llvm::SHA256::hash(llvm::ArrayRef(
      reinterpret_cast<const uint8_t *>(text.data()), text.size()));
  return "'sha256-" + llvm::encodeBase64(digest) + "'";
}

} // namespace

llvm::Error
tessark::om::evaluator::writeHTML(llvm::raw_ostream &os, const ValueNode &value,
                                  const HTMLWriterOptions &options) {
  StringRef style = asset(htmlStyle, sizeof(htmlStyle));
  StringRef script = asset(htmlScript, sizeof(htmlScript));
  std::string rootName = options.rootName;
  if (rootName.empty())
    if (auto *object = llvm::dyn_cast<ObjectValue>(&value))
      rootName = object->getClassName().str();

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
      if (llvm::Error error =
              DetailsWriter(data, options.json.maxOutputBytes).write(value))
        return error;
    } else if (name == "DATA") {
      JSONWriterOptions json = options.json;
      json.indent = 0;
      ScriptDataStream data(os);
      if (llvm::Error error = writeJSON(data, value, json))
        return error;
    }
  }
  return llvm::Error::success();
}
