//===- ObjectErrors.cpp - Errors that name the object ---------------------===//
//
// An error found while evaluating starts with the path of its object
// (`Chip.cores[1].l1`), which its location also carries, and has a note at
// the `om.object` that created each enclosing object.
//
//===----------------------------------------------------------------------===//

#include "ClassPlan.h"
#include "llvm/ADT/SmallString.h"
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

/// A run of this many objects or more, each created by the same `om.object`
/// in the one above (a deep self-instantiation), shares one note.
static constexpr unsigned kMinCollapsedRun = 3;

void tessark::om::evaluator::attachBacktrace(InFlightDiagnostic &diag,
                                             const ObjectPlace *place) {
  constexpr unsigned kMaxNotes = 8;
  unsigned notes = 0;
  while (place && place->creator) {
    if (notes++ == kMaxNotes) {
      diag.attachNote(place->creator->getLoc())
          << "... and " << place->depth << " more";
      return;
    }
    unsigned run = 1;
    const ObjectPlace *above = place->parent;
    for (; above && above->creator == place->creator; above = above->parent)
      ++run;
    Diagnostic &note =
        diag.attachNote(withObjectPath(place->creator->getLoc(), place));
    note << "in object " << pathOf(place) << " of class " << place->cls->name;
    if (run < kMinCollapsedRun) {
      place = place->parent;
      continue;
    }
    note << ", and in the " << run - 1 << " objects above it, each one '"
         << place->getStep() << "' shorter";
    place = above;
  }
}

std::string tessark::om::evaluator::describeValue(const ValueNode *value) {
  constexpr size_t kMaxText = 64;
  std::string text, size;
  if (auto *integer = dyn_cast<IntegerValue>(value)) {
    const llvm::APSInt &number = integer->getValue();
    if (integer->isBool()) {
      text = integer->getBool() ? "true" : "false";
    } else {
      text = integer->toString();
      // Addresses and masks read better in hex.
      if (!integer->isNegative() && number.getActiveBits() > 16) {
        llvm::SmallString<32> hex;
        number.toString(hex, 16, /*Signed=*/false, /*formatAsCLiteral=*/true,
                        /*UpperCase=*/false);
        text += " (" + hex.str().str() + ")";
      }
    }
    size = std::to_string(integer->getBitWidth()) + " bits";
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
