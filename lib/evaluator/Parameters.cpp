//===- Parameters.cpp - Actual parameters from outside input --------------===//
//
// The typed builders check a value against its type and the limits and
// charge its bytes; the readers of text and JSON (ParameterReader.cpp) only
// parse and call them.
//
//===----------------------------------------------------------------------===//

#include "om/Evaluator/Parameters.h"
#include "ParameterBuilderImpl.h"
#include "ParameterReader.h"
#include "ValueCost.h"
#include "mlir/IR/BuiltinTypes.h"
#include "om/Diagnostics.h"
#include "om/OMOps.h"
#include "om/OMTypes.h"
#include "llvm/ADT/SmallString.h"

using namespace mlir;
using namespace tessark::om;
using namespace tessark::om::evaluator;
using namespace tessark::om::evaluator::detail;
using Kind = ValueType::Kind;
using llvm::APInt;
using llvm::APSInt;
using llvm::Twine;

/// Each value is charged once, at its creation, as the evaluation charges
/// it (a list only its entries, besides its elements).
static constexpr uint64_t kNodeBytes = ValueCost::node;

// Quotes `text` for a message. Above 64 bytes it shows the first 64 and the full size, as in
// `'abc...' (5000 bytes)` with 64 bytes before the dots.
std::string tessark::om::evaluator::quoteForMessage(StringRef text) {
  constexpr size_t kMax = 64;
  if (text.size() <= kMax)
    return ("'" + text + "'").str();
  return ("'" + text.take_front(kMax) + "...' (" + Twine(text.size()) +
          " bytes)")
      .str();
}

//===----------------------------------------------------------------------===//
// FormalParameters
//===----------------------------------------------------------------------===//

FormalParameters::FormalParameters(ClassLike cls)
    : className(cls.getSymName().str()), loc(cls.getLoc()) {
  ArrayAttr names = cls.getFormalParamNames();
  // A class without a body or without names ends up with no parameters, and any name is then
  // reported as unknown.
  Block *body = cls.getBody().empty() ? nullptr : &cls.getBody().front();
  if (!body || !names)
    return;
  // Pairs each block argument with its name by position. That position is the index used
  // throughout: in `lookup`, in the builder's `values` and in `fromTextParams`.
  for (auto [arg, name] : llvm::zip(body->getArguments(), names))
    params.push_back({cast<StringAttr>(name).getValue().str(),
                      types.get(arg.getType()), arg.getLoc()});
}

// A linear search that returns the first match. An empty result means the class has no such
// parameter.
std::optional<size_t> FormalParameters::lookup(StringRef name) const {
  for (auto [i, param] : llvm::enumerate(params))
    if (param.name == name)
      return i;
  return std::nullopt;
}

//===----------------------------------------------------------------------===//
// Positions and errors
//===----------------------------------------------------------------------===//

ParameterBuilderImpl::ParameterBuilderImpl(const FormalParameters &formals,
                                           const EvaluatorOptions &options,
                                           Location requestLoc,
                                           DiagnosticSink sink)
    : formals(formals), options(options), requestLoc(requestLoc),
      sink(std::move(sink)), owner(ValueOwner::create()),
      values(formals.getParams().size()),
      fromTextParams(formals.getParams().size()) {}

// Gives names such as `regs[2][0]` from the parameter and the list indices set by the scopes.
// Outside any parameter it is empty.
std::string ParameterBuilderImpl::getPositionName() const {
  if (!positionParam)
    return "";
  std::string name = formals.getParams()[*positionParam].name;
  for (size_t index : positionIndices)
    name += "[" + std::to_string(index) + "]";
  return name;
}

void ParameterBuilderImpl::report(Location loc, const Twine &message) {
  Diagnostic diag(loc, DiagnosticSeverity::Error);
  // The suffix holds the position of a value on a very long line. Clearing it here ties it to this
  // one error.
  diag << message.str() << locSuffix;
  locSuffix.clear();
  // With a sink, errors go there alone and do not reach the diagnostic engine of the context.
  if (sink)
    return sink(diag);
  loc->getContext()->getDiagEngine().emit(std::move(diag));
}

void ParameterBuilderImpl::reportUnknown(Location loc, StringRef name) {
  llvm::SmallVector<StringRef> names;
  for (const FormalParameter &param : formals.getParams())
    names.push_back(param.name);
  report(loc, "class '" + formals.getClassName() + "' has no parameter '" +
                  name + "'" + tessark::suggestName(name, names, "parameters"));
}

// Reports at the most exact place known: the value being read from a file, else the declaration of
// the parameter, else the request. It returns null so that a builder can report and return in one
// statement.
std::nullptr_t ParameterBuilderImpl::fail(const Twine &message) {
  Location loc = requestLoc;
  // Has to run before `report`, because making the location may set the suffix that `report`
  // appends.
  if (valueLoc)
    loc = valueLoc();
  else if (positionParam)
    loc = formals.getParams()[*positionParam].loc;
  if (!positionParam)
    report(loc, message);
  else
    report(loc, "parameter '" + getPositionName() + "': " + message);
  return nullptr;
}

// Returns true when the value does not suit the type, after reporting it, so callers stop on true.
// `any` tells whether a type that accepts any value will do; lists, paths, references and symbols
// pass false.
bool ParameterBuilderImpl::mismatch(const ValueType &type, Kind kind,
                                    StringRef what, bool any) {
  if (type.getKind() == kind || (any && type.getKind() == Kind::Any))
    return false;
  fail("expected a value of type " + type.getName() + ", but got " + what);
  return true;
}

LogicalResult ParameterBuilderImpl::charge(uint64_t size) {
  uint64_t limit = options.maxTotalBytes;
  // Testing `size` against the limit first keeps `limit - size` from wrapping. With a limit of 100
  // and 90 bytes used, 20 more fail as 90 > 80, and 10 more pass. A refused charge leaves the
  // total as it was, so the total never passes the limit.
  if (size <= limit && bytes <= limit - size) {
    bytes += size;
    return success();
  }
  // Remembered apart from the message, so that a caller can tell this failure from a bad value.
  sizeLimitExceeded = true;
  fail("the parameters exceed the size limit of " + Twine(limit) + " bytes");
  return failure();
}

//===----------------------------------------------------------------------===//
// Typed builders
//===----------------------------------------------------------------------===//

LogicalResult ParameterBuilderImpl::checkIntegerBits(uint64_t bits) {
  // The limit itself is still allowed.
  if (bits <= options.maxIntegerBits)
    return success();
  fail("integer of " + Twine(bits) + " bits exceeds the limit of " +
       Twine(options.maxIntegerBits) + " bits");
  return failure();
}

/// `value` for a message: in decimal when short, else by its width.
static std::string describeInteger(const APSInt &value) {
  // Reads on from the word "integer" in the caller's message: "integer 300 does not fit" or
  // "integer of 200 bits does not fit".
  if (value.getSignificantBits() > 128)
    return "of " + std::to_string(value.getSignificantBits()) + " bits";
  llvm::SmallString<48> text;
  value.toString(text, 10);
  return std::string(text);
}

/// Whether `value` is one of the integers of the builtin type `type`.
static bool fitsIn(const ValueType &type, const APSInt &value) {
  // Even in 0 bits.
  if (value.isZero())
    return true;
  // An unsigned value with its top bit set is large, not negative, so the sign bit counts only for
  // signed values.
  bool negative = value.isSigned() && value.isNegative();
  // A `ui8` takes 0 through 255: 255 has 8 active bits, 256 has 9, and a negative value is refused
  // whatever its size.
  if (type.isUnsigned())
    return !negative && value.getActiveBits() <= type.getWidth();
  if (type.isSigned() || negative)
    return value.getSignificantBits() <= type.getWidth();
  // A signless type takes both readings of its bits, so `i8` holds -128 through 255. 255 has 8
  // active bits and passes here, while -128 has 8 significant bits and passed above.
  return value.getActiveBits() <= type.getWidth();
}

ValueNode *ParameterBuilderImpl::integer(const ValueType &type,
                                         const APSInt &given) {
  // A 0-bit value is 0, and has no sign bit to test.
  APSInt zero(llvm::APInt(1u, uint64_t(0)), given.isUnsigned());
  // Everything below uses `value`; `given` may have no bits at all.
  const APSInt &value = given.getBitWidth() ? given : zero;
  if (type.getKind() != Kind::Integer &&
      mismatch(type, Kind::OMInteger, "an integer"))
    return nullptr;
  // Widens by the sign of the value and not of the target type, so an unsigned 8-bit 0xFF stays
  // 255 and does not become -1.
  auto extend = [&](unsigned width) {
    return value.isSigned() ? value.sextOrTrunc(width)
                            : value.zextOrTrunc(width);
  };
  if (type.getKind() != Kind::Integer) {
    // Signed, as every `!om.integer`: one more bit for an unsigned value.
    uint64_t needed = value.isSigned() ? value.getSignificantBits()
                                       : value.getActiveBits() + 1;
    // At least 64 bits are stored, and more only when needed: 5 is kept in 64 bits, a value that
    // needs 70 in 70. The limit is checked against `needed`, so this padding alone never breaks
    // it.
    unsigned width = std::max<uint64_t>(64, needed);
    if (failed(checkIntegerBits(needed)) ||
        failed(charge(ValueCost::integer(width))))
      return nullptr;
    return owner->createOMInteger(APSInt(extend(width), /*isUnsigned=*/false));
  }
  // For a builtin type the width of the type is what counts and what is charged, however small the
  // value is.
  if (failed(checkIntegerBits(type.getWidth())))
    return nullptr;
  if (!fitsIn(type, value))
    return fail("integer " + describeInteger(value) + " does not fit in " +
                type.getName());
  if (failed(charge(ValueCost::integer(type.getWidth()))))
    return nullptr;
  // After `fitsIn` the cut to the type's width drops no needed bit. A signless type gets the
  // signed flag: 255 in `i8` is kept as the bits 0xFF and reads back as -1.
  return owner->createBuiltinInteger(
      &type, APSInt(extend(type.getWidth()), type.isUnsigned()));
}

ValueNode *ParameterBuilderImpl::boolean(const ValueType &type, bool value) {
  // The type is tested before the charge, here and in the other builders, so a value of the wrong
  // type costs nothing.
  if (mismatch(type, Kind::Bool, "a boolean") || failed(charge(kNodeBytes)))
    return nullptr;
  return owner->createBool(value);
}

ValueNode *ParameterBuilderImpl::string(const ValueType &type,
                                        StringRef value) {
  if (mismatch(type, Kind::String, "a string"))
    return nullptr;
  // The limit for one string comes first, so a string that is too long is reported as such and not
  // as a breach of the total size.
  if (value.size() > options.maxStringBytes)
    return fail("string of " + Twine(value.size()) +
                " bytes exceeds the limit of " + Twine(options.maxStringBytes) +
                " bytes");
  if (failed(charge(ValueCost::string(value.size()))))
    return nullptr;
  return owner->createString(value);
}

// The elements must have been built by this builder already, which charged them then. Any type
// does not accept a list.
ValueNode *ParameterBuilderImpl::list(const ValueType &type,
                                      std::vector<ValueNode *> elements) {
  if (mismatch(type, Kind::List, "a list", /*any=*/false) ||
      failed(charge(ValueCost::list(elements.size()))))
    return nullptr;
  return owner->createList(&type, std::move(elements));
}

/// The bytes of the steps of a path in its text.
static uint64_t stepBytes(ArrayRef<PathStep> steps) {
  uint64_t bytes = 0;
  for (const PathStep &step : steps)
    bytes += step.module.size() + step.instance.size() + 2;
  return bytes;
}

ValueNode *ParameterBuilderImpl::basePath(const ValueType &type,
                                          std::vector<PathStep> steps) {
  if (mismatch(type, Kind::BasePath, "a base path", /*any=*/false) ||
      failed(charge(ValueCost::pathCreation(stepBytes(steps)))))
    return nullptr;
  return owner->createBasePath(type.isFrozen(), std::move(steps));
}

ValueNode *ParameterBuilderImpl::path(const ValueType &type,
                                      std::optional<TargetKind> kind,
                                      std::vector<PathStep> steps,
                                      StringRef module, StringRef ref,
                                      StringRef field) {
  if (mismatch(type, Kind::Path, "a path", /*any=*/false))
    return nullptr;
  uint64_t bytes =
      stepBytes(steps) + module.size() + ref.size() + field.size() + 1;
  if (failed(charge(ValueCost::pathCreation(bytes))))
    return nullptr;
  // Without a kind the result is the empty path, and the other arguments are not used. It was
  // charged above like any path.
  if (!kind)
    return owner->createEmptyPath(type.isFrozen());
  return owner->createPath(type.isFrozen(), kind, std::move(steps),
                           module.str(), ref.str(), field.str());
}

ValueNode *ParameterBuilderImpl::reference(const ValueType &type,
                                           StringRef module, StringRef name) {
  if (mismatch(type, Kind::Reference, "a reference", /*any=*/false) ||
      failed(charge(2 * kNodeBytes + module.size() + name.size())))
    return nullptr;
  return owner->createReference(module, name);
}

ValueNode *ParameterBuilderImpl::symbol(const ValueType &type, StringRef name) {
  if (mismatch(type, Kind::SymbolRef, "a symbol", /*any=*/false))
    return nullptr;
  // Catches a lone `@` too, since the reader strips the `@` before it calls this.
  if (name.empty())
    return fail("expected a symbol name, such as @Top, but got an empty one");
  if (failed(charge(kNodeBytes + name.size())))
    return nullptr;
  return owner->createSymbolRef(name);
}

ValueNode *ParameterBuilderImpl::unknown(const ValueType &type) {
  // One unknown value per type, kept under the address of the type: the first call fills the entry
  // through the reference, and later calls return the same node. None of this counts towards the
  // size limit.
  ValueNode *&value = unknowns[&type];
  if (!value)
    value = owner->createUnknown(&type);
  return value;
}

void ParameterBuilderImpl::retain(std::shared_ptr<const void> other) {
  // Objects of one evaluation share one control block: retain it once.
  if (lastRetained && !lastRetained.owner_before(other) &&
      !other.owner_before(lastRetained))
    return;
  lastRetained = other;
  owner->retain(std::move(other));
}

ValueNode *
ParameterBuilderImpl::object(const ValueType &type,
                             std::shared_ptr<const ObjectValue> object) {
  if (mismatch(type, Kind::Object, "an object"))
    return nullptr;
  // The class is compared only when the type names one. `object` must not be null, as it is read
  // here.
  if (type.getKind() == Kind::Object &&
      object->getClassName() != type.getClassName())
    return fail("expected an object of class " + type.getClassName() +
                ", but got one of class " + object->getClassName());
  // The raw pointer is taken before `object` is moved away. It stays valid because the owner now
  // retains the object. The cast is needed as the nodes of a value are passed around as non-const.
  auto *value = const_cast<ObjectValue *>(object.get());
  retain(std::move(object));
  return value;
}

//===----------------------------------------------------------------------===//
// The builder
//===----------------------------------------------------------------------===//

ParameterBuilder::ParameterBuilder(const FormalParameters &formals,
                                   const EvaluatorOptions &options,
                                   Location requestLoc, DiagnosticSink sink)
    : impl(std::make_unique<ParameterBuilderImpl>(formals, options, requestLoc,
                                                  std::move(sink))) {}

// Defined here, where the implementation type is complete, as `unique_ptr` needs that to delete
// it.
ParameterBuilder::~ParameterBuilder() = default;

const FormalParameters &ParameterBuilder::getFormals() const {
  return impl->formals;
}

const EvaluatorOptions &ParameterBuilder::getOptions() const {
  return impl->options;
}

bool ParameterBuilder::exceededSizeLimit() const {
  return impl->sizeLimitExceeded;
}

// Makes `index` the parameter that errors refer to, with no list indices yet. The former position
// is kept and comes back at the end, so scopes can nest.
ParameterBuilder::ParamScope::ParamScope(ParameterBuilder &builder,
                                         size_t index)
    : builder(builder), savedParam(builder.impl->positionParam),
      savedIndices(std::move(builder.impl->positionIndices)) {
  builder.impl->positionParam = index;
  builder.impl->positionIndices.clear();
}

ParameterBuilder::ParamScope::~ParamScope() {
  builder.impl->positionParam = savedParam;
  builder.impl->positionIndices = std::move(savedIndices);
}

// Adds one index to the position, for an element of a list. Scopes have to end in reverse order,
// since the destructor removes whichever index is last.
ParameterBuilder::ElementScope::ElementScope(ParameterBuilder &builder,
                                             size_t index)
    : builder(builder) {
  builder.impl->positionIndices.push_back(index);
}

ParameterBuilder::ElementScope::~ElementScope() {
  builder.impl->positionIndices.pop_back();
}

std::string ParameterBuilder::getPositionName() const {
  return impl->getPositionName();
}

LogicalResult ParameterBuilder::checkIntegerBits(uint64_t bits) {
  return impl->checkIntegerBits(bits);
}

ValueNode *ParameterBuilder::integer(const ValueType &type,
                                     const APSInt &value) {
  return impl->integer(type, value);
}

ValueNode *ParameterBuilder::boolean(const ValueType &type, bool value) {
  return impl->boolean(type, value);
}

ValueNode *ParameterBuilder::string(const ValueType &type, StringRef value) {
  return impl->string(type, value);
}

ValueNode *ParameterBuilder::list(const ValueType &type,
                                  std::vector<ValueNode *> elements) {
  return impl->list(type, std::move(elements));
}

ValueNode *ParameterBuilder::basePath(const ValueType &type,
                                      std::vector<PathStep> steps) {
  return impl->basePath(type, std::move(steps));
}

ValueNode *ParameterBuilder::path(const ValueType &type,
                                  std::optional<TargetKind> kind,
                                  std::vector<PathStep> steps, StringRef module,
                                  StringRef ref, StringRef field) {
  return impl->path(type, kind, std::move(steps), module, ref, field);
}

ValueNode *ParameterBuilder::reference(const ValueType &type, StringRef module,
                                       StringRef name) {
  return impl->reference(type, module, name);
}

ValueNode *ParameterBuilder::symbol(const ValueType &type, StringRef name) {
  return impl->symbol(type, name);
}

ValueNode *ParameterBuilder::unknown(const ValueType &type) {
  return impl->unknown(type);
}

ValueNode *ParameterBuilder::object(const ValueType &type,
                                    std::shared_ptr<const ObjectValue> object) {
  return impl->object(type, std::move(object));
}

//===----------------------------------------------------------------------===//
// Parameters by name
//===----------------------------------------------------------------------===//

ValueNode *ParameterBuilder::fromText(const ValueType &type, StringRef text) {
  // Uses a reader for this one value and gives it no file name, so errors point at the parameter
  // or the request.
  return ParameterReader(*this, *impl, text).readText(type);
}

ValueNode *ParameterBuilder::fromJSON(const ValueType &type, StringRef json) {
  return ParameterReader(*this, *impl, json).readJSON(type);
}

// Replaces any earlier value. `index` is not checked and must be below the number of parameters.
// Clearing the flag lets a later JSON read replace this value.
void ParameterBuilder::set(size_t index, ValueNode *value) {
  impl->values[index] = value;
  impl->fromTextParams[index] = false;
}

LogicalResult ParameterBuilder::setText(StringRef name, StringRef text) {
  std::optional<size_t> index = impl->formals.lookup(name);
  if (!index) {
    impl->reportUnknown(impl->requestLoc, name);
    return failure();
  }
  // Errors from reading the text now carry the name of the parameter. On failure the earlier
  // value, if there is one, stays in place.
  ParamScope scope(*this, *index);
  ValueNode *value = fromText(*impl->formals.getParams()[*index].type, text);
  if (!value)
    return failure();
  set(*index, value);
  // Must come after `set`, which clears the flag. The flag makes `readJSON` pass over this
  // parameter, so text wins whether it is given before or after the file.
  impl->fromTextParams[*index] = true;
  return success();
}

LogicalResult ParameterBuilder::readJSON(StringRef json, StringRef filename) {
  return ParameterReader(*this, *impl, json, filename).readParams();
}

// Fills in what was not given, then hands out the values. All parameters that are still missing
// are gathered into a single error.
FailureOr<ActualParameters> ParameterBuilder::finish(bool allowUnknown) {
  std::string missing;
  for (auto [i, param] : llvm::enumerate(impl->formals.getParams())) {
    if (impl->values[i])
      continue;
    const ValueType &type = *param.type;
    // Building a default can hit the size limit, and the error should then name this parameter.
    ParamScope scope(*this, i);
    // Base paths and paths default to empty ones even when unknown values are allowed, so they are
    // never reported as missing.
    if (type.getKind() == Kind::BasePath)
      impl->values[i] = basePath(type, {});
    else if (type.getKind() == Kind::Path)
      impl->values[i] = path(type, std::nullopt, {}, "", "", "");
    else if (allowUnknown)
      impl->values[i] = unknown(type);
    else {
      missing += (missing.empty() ? "" : ", ") + param.name + " (" +
                 type.getName().str() + ")";
      continue;
    }
    // Reached with null only if a default could not be built, and that error has been reported
    // already.
    if (!impl->values[i])
      return failure();
  }
  if (!missing.empty()) {
    // Uses `report` and not `fail`, as this error concerns the class as a whole and belongs at its
    // declaration.
    impl->report(impl->formals.getLoc(),
                 "missing actual parameters of class '" +
                     impl->formals.getClassName() + "': " + missing);
    return failure();
  }
  ActualParameters result;
  result.values.reserve(impl->values.size());
  for (ValueNode *value : impl->values)
    result.values.push_back(impl->owner->share(value));
  result.bytes = impl->bytes;
  return result;
}
