//===- ObjectErrors.cpp - Errors that name the object ---------------------===//
//
// An error found while evaluating starts with the path of its object
// (`Chip.cores[1].l1`), which its location also carries, and has a note at
// the `om.object` that created each enclosing object.
//
//===----------------------------------------------------------------------===//

#include "ClassPlan.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/raw_ostream.h"

using namespace mlir;
using namespace tessark::om;
using namespace tessark::om::evaluator;

std::string tessark::om::evaluator::pathOf(const ObjectPlace *place) {
  constexpr size_t kKeptSteps = 8;
  SmallVector<StringRef> steps;
  for (; place; place = place->parent)
    steps.push_back(place->getStep());
  std::reverse(steps.begin(), steps.end());
  std::string path;
  size_t n = steps.size();
  for (size_t i = 0; i != n; ++i) {
    if (n > 2 * kKeptSteps + 2 && i == kKeptSteps + 1) {
      path += "...(" + std::to_string(n - 2 * kKeptSteps - 2) + " more)";
      i = n - kKeptSteps - 1;
    }
    path += steps[i];
  }
  return path;
}

/// The attribute name under which a location carries an object path.
static constexpr llvm::StringLiteral kObjectPathKey = "om.object_path";

Location tessark::om::evaluator::withObjectPath(Location loc,
                                                const ObjectPlace *place) {
  MLIRContext *context = loc.getContext();
  NamedAttribute entry(StringAttr::get(context, kObjectPathKey),
                       StringAttr::get(context, pathOf(place)));
  return FusedLoc::get({loc}, DictionaryAttr::get(context, {entry}), context);
}

std::optional<std::string> tessark::om::evaluator::getObjectPath(Location loc) {
  auto fused = dyn_cast<FusedLoc>(loc);
  auto metadata =
      fused ? dyn_cast_or_null<DictionaryAttr>(fused.getMetadata()) : nullptr;
  auto path = metadata ? metadata.getAs<StringAttr>(kObjectPathKey) : nullptr;
  if (!path)
    return std::nullopt;
  return path.str();
}

void tessark::om::evaluator::attachBacktrace(InFlightDiagnostic &diag,
                                             const ObjectPlace *place) {
  constexpr unsigned kMaxNotes = 8;
  unsigned notes = 0;
  for (; place && place->creator; place = place->parent) {
    if (notes++ == kMaxNotes) {
      diag.attachNote(place->creator->getLoc())
          << "... and " << place->depth << " more";
      return;
    }
    diag.attachNote(withObjectPath(place->creator->getLoc(), place))
        << "in object " << pathOf(place) << " of class " << place->cls->name;
  }
}

std::string tessark::om::evaluator::describeValue(const ValueNode *value) {
  constexpr size_t kMaxText = 64;
  std::string text, size;
  if (auto *integer = dyn_cast<IntegerValue>(value)) {
    text = integer->isBool() ? (integer->getBool() ? "true" : "false")
                             : integer->toString();
    size = std::to_string(integer->getValue().getBitWidth()) + " bits";
  } else if (auto *string = dyn_cast<StringValue>(value)) {
    llvm::raw_string_ostream os(text);
    os << '"';
    for (char c : string->getValue()) {
      if (c == '"' || c == '\\')
        os << '\\' << c;
      else if (c == '\n')
        os << "\\n";
      else if (static_cast<unsigned char>(c) < 0x20)
        os << "\\x" << llvm::hexdigit((c >> 4) & 0xF)
           << llvm::hexdigit(c & 0xF);
      else
        os << c;
    }
    os << '"';
    size = std::to_string(string->getValue().size()) + " bytes";
  } else {
    return "unknown";
  }
  if (text.size() <= kMaxText)
    return text;
  return text.substr(0, kMaxText) + "... (" + size + ")";
}
