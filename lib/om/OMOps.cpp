//===- OMOps.cpp - Object model operations --------------------------------===//

#include "om/OMOps.h"
#include "OMUtilsInternal.h"
#include "hw/HWOps.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/PatternMatch.h"
#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace tessark::om;

//===----------------------------------------------------------------------===//
// Classes
//===----------------------------------------------------------------------===//

/// Parse the header and body shared by `om.class` and `om.class.extern`.
static ParseResult parseClassLike(OpAsmParser &parser, OperationState &state) {
  Builder &builder = parser.getBuilder();

  StringRef visibility;
  if (succeeded(parser.parseOptionalKeyword(&visibility,
                                            {"public", "private", "nested"})))
    state.addAttribute(SymbolTable::getVisibilityAttrName(),
                       builder.getStringAttr(visibility));

  StringAttr symName;
  if (parser.parseSymbolName(symName))
    return failure();
  state.addAttribute("sym_name", symName);

  SmallVector<OpAsmParser::Argument> args;
  if (parser.parseArgumentList(args, OpAsmParser::Delimiter::Paren,
                               /*allowType=*/true, /*allowAttrs=*/false))
    return failure();

  SmallVector<Attribute> fieldNames;
  SmallVector<NamedAttribute> fieldTypes;
  if (succeeded(parser.parseOptionalArrow())) {
    llvm::StringMap<SMLoc> seen;
    auto parseField = [&]() -> ParseResult {
      std::string name;
      if (parser.parseKeywordOrString(&name))
        return failure();
      SMLoc loc = parser.getCurrentLocation();
      auto [it, inserted] = seen.try_emplace(name, loc);
      if (!inserted) {
        parser.emitError(loc) << "field \"" << name << "\" is defined twice";
        parser.emitError(it->second) << "previous definition is here";
        return failure();
      }
      Type type;
      if (parser.parseColonType(type))
        return failure();
      StringAttr nameAttr = builder.getStringAttr(name);
      fieldNames.push_back(nameAttr);
      fieldTypes.push_back(makeFieldType(nameAttr, type));
      return success();
    };
    if (parser.parseCommaSeparatedList(OpAsmParser::Delimiter::Paren,
                                       parseField))
      return failure();
  }
  state.addAttribute("fieldNames", builder.getArrayAttr(fieldNames));
  state.addAttribute("fieldTypes", builder.getDictionaryAttr(fieldTypes));

  if (parser.parseOptionalAttrDictWithKeyword(state.attributes))
    return failure();

  Region *body = state.addRegion();
  if (parser.parseRegion(*body, args, /*enableNameShadowing=*/false))
    return failure();
  if (body->empty())
    body->emplaceBlock();

  SmallVector<StringRef> paramNames;
  for (OpAsmParser::Argument &arg : args)
    paramNames.push_back(arg.ssaName.name.drop_front());
  state.addAttribute("formalParamNames", builder.getStrArrayAttr(paramNames));
  return success();
}

/// Print the header and body shared by `om.class` and `om.class.extern`.
static void printClassLike(ClassLike classLike, OpAsmPrinter &p) {
  p << " ";
  if (auto visibility = classLike->getAttrOfType<StringAttr>(
          SymbolTable::getVisibilityAttrName()))
    p << visibility.getValue() << " ";
  p.printSymbolName(classLike.getSymName());

  // Argument i is written with the name the printer gave it, which is
  // parameter name i (see getClassLikeAsmBlockArgumentNames) unless that is
  // no valid SSA name or is taken; the uses in the body then agree with the
  // header and the text reads back. Its location follows when debug
  // information is printed.
  Region &body = classLike.getBody();
  p << "(";
  if (!body.empty()) {
    llvm::interleaveComma(
        body.front().getArguments(), p,
        [&](BlockArgument arg) { p.printRegionArgument(arg); });
  }
  p << ") ";

  // A field without a type entry (an external class that fails verification)
  // has its type printed as MLIR prints an absent type, "<<NULL TYPE>>".
  ArrayAttr fieldNames = classLike.getFieldNames();
  if (fieldNames && !fieldNames.empty()) {
    p << " -> (";
    llvm::interleaveComma(fieldNames, p, [&](Attribute attr) {
      auto name = dyn_cast<StringAttr>(attr);
      if (!name) {
        p << attr;
        return;
      }
      p.printKeywordOrString(name.getValue());
      p << ": ";
      if (std::optional<Type> type = classLike.getFieldType(name))
        p << *type;
      else
        p.getStream() << "<<NULL TYPE>>";
    });
    p << ") ";
  }

  p.printOptionalAttrDictWithKeyword(classLike->getAttrDictionary().getValue(),
                                     {"sym_name", "formalParamNames",
                                      SymbolTable::getVisibilityAttrName(),
                                      "fieldTypes", "fieldNames"});
  p.printRegion(body, /*printEntryBlockArgs=*/false,
                /*printBlockTerminators=*/true, /*printEmptyBlock=*/false);
}

/// Parse the optional `field_locs(...)` clause of `om.class.fields`.
static ParseResult parseFieldLocs(OpAsmParser &parser, ArrayAttr &fieldLocs) {
  if (failed(parser.parseOptionalKeyword("field_locs")))
    return success();
  return failure(parser.parseLParen() || parser.parseAttribute(fieldLocs) ||
                 parser.parseRParen());
}

/// Print the field locations only when debug information is printed, as set
/// by MLIR's process-wide printing options.
static void printFieldLocs(OpAsmPrinter &p, Operation *, ArrayAttr fieldLocs) {
  if (!fieldLocs || !OpPrintingFlags().shouldPrintDebugInfo())
    return;
  p << "field_locs(";
  p.printAttribute(fieldLocs);
  p << ")";
}

// A class is never discarded for lack of symbol uses: value types name
// classes too (`!om.class.type<@A>`), and MLIR's symbol uses do not see them.
bool ClassOp::canDiscardOnUseEmpty() { return false; }
bool ClassExternOp::canDiscardOnUseEmpty() { return false; }

ParseResult ClassOp::parse(OpAsmParser &parser, OperationState &state) {
  return parseClassLike(parser, state);
}

void ClassOp::print(OpAsmPrinter &p) { printClassLike(*this, p); }

void ClassOp::getAsmBlockArgumentNames(Region &region,
                                       OpAsmSetValueNameFn setNameFn) {
  getClassLikeAsmBlockArgumentNames(*this, region, setNameFn);
}

LogicalResult ClassOp::verify() { return verifyClassLike(*this); }

/// Check that every entry of the `fieldTypes` of `classLike` is the type of
/// one of `fieldNames`: the header prints no other entry.
static LogicalResult
verifyFieldTypeEntries(ClassLike classLike,
                       const llvm::SmallDenseSet<StringAttr> &fieldNames) {
  for (NamedAttribute entry : classLike.getFieldTypes()) {
    if (!isa<TypeAttr>(entry.getValue()))
      return classLike.emitOpError()
             << "fieldTypes entry " << entry.getName() << " is not a TypeAttr";
    if (!fieldNames.contains(entry.getName()))
      return classLike.emitOpError()
             << "fieldTypes entry " << entry.getName() << " names no field";
  }
  return success();
}

/// Return the fields terminator of `classOp`, or null if its body does not
/// end with one.
static ClassFieldsOp getFieldsTerminator(ClassOp classOp) {
  Region &body = classOp.getBody();
  if (body.empty() || body.front().empty())
    return {};
  return dyn_cast<ClassFieldsOp>(body.front().back());
}

LogicalResult ClassOp::verifyRegions() {
  ClassFieldsOp fieldsOp = getFieldsTerminator(*this);
  if (!fieldsOp)
    return emitOpError() << "expected terminator to be ClassFieldsOp";

  ArrayAttr fieldNames = getFieldNames();
  if (fieldNames.size() != fieldsOp.getNumOperands()) {
    auto diag = emitOpError() << "returns '" << fieldNames.size()
                              << "' fields, but its terminator returned '"
                              << fieldsOp.getNumOperands() << "' fields";
    diag.attachNote(fieldsOp.getLoc()) << "see terminator:";
    return diag;
  }

  DictionaryAttr fieldTypes = getFieldTypes();
  llvm::SmallDenseSet<StringAttr> seen;
  for (auto [nameAttr, value] : llvm::zip(fieldNames, fieldsOp.getFields())) {
    auto name = dyn_cast<StringAttr>(nameAttr);
    if (!name)
      return emitOpError() << "field name is not a StringAttr";
    // The header cannot spell a repeated field, so such a class would not
    // read back from its printed form.
    if (!seen.insert(name).second)
      return emitOpError() << "field " << name << " is defined twice";
    auto typeAttr = dyn_cast_or_null<TypeAttr>(fieldTypes.get(name));
    if (!typeAttr || typeAttr.getValue() != value.getType()) {
      auto diag = emitOpError()
                  << "returns different field types than its terminator";
      diag.attachNote(fieldsOp.getLoc()) << "see terminator:";
      return diag;
    }
  }
  return verifyFieldTypeEntries(*this, seen);
}

ClassOp ClassOp::buildSimpleClassOp(OpBuilder &odsBuilder, Location loc,
                                    const Twine &name,
                                    ArrayRef<StringRef> formalParamNames,
                                    ArrayRef<StringRef> fieldNames,
                                    ArrayRef<Type> fieldTypes) {
  SmallVector<NamedAttribute> fieldTypeAttrs;
  for (auto [fieldName, fieldType] : llvm::zip(fieldNames, fieldTypes))
    fieldTypeAttrs.push_back(
        makeFieldType(odsBuilder.getStringAttr(fieldName), fieldType));
  auto classOp =
      ClassOp::create(odsBuilder, loc, odsBuilder.getStringAttr(name),
                      odsBuilder.getStrArrayAttr(formalParamNames),
                      odsBuilder.getStrArrayAttr(fieldNames),
                      odsBuilder.getDictionaryAttr(fieldTypeAttrs));
  Block *body = new Block();
  classOp.getBody().push_back(body);

  OpBuilder::InsertionGuard guard(odsBuilder);
  odsBuilder.setInsertionPointToEnd(body);
  for (Type fieldType : fieldTypes)
    body->addArgument(fieldType, loc);
  SmallVector<Attribute> fieldLocs(fieldNames.size(), LocationAttr(loc));
  ClassFieldsOp::create(odsBuilder, loc, body->getArguments(),
                        odsBuilder.getArrayAttr(fieldLocs));
  return classOp;
}

void ClassOp::addNewFieldsOp(OpBuilder &builder, ArrayRef<Location> locs,
                             ArrayRef<Value> values) {
  SmallVector<Attribute> fieldLocs;
  for (Location loc : locs)
    fieldLocs.push_back(LocationAttr(loc));
  ClassFieldsOp::create(builder, builder.getFusedLoc(locs), values,
                        builder.getArrayAttr(fieldLocs));
}

/// Return the locations of the `numFields` current fields of a class whose
/// terminator is `fieldsOp`: the metadata of its fused location, as written
/// by `updateFields`, else its location repeated. A fused location whose
/// metadata is absent or not one location per field (as `addNewFieldsOp`
/// makes from distinct locations) takes them from `field_locs` if that holds
/// one location per field.
static SmallVector<Location> getCurrentFieldLocs(ClassFieldsOp fieldsOp,
                                                 size_t numFields) {
  auto asFieldLocs =
      [&](Attribute attr) -> std::optional<SmallVector<Location>> {
    auto array = dyn_cast_or_null<ArrayAttr>(attr);
    if (!array || array.size() != numFields)
      return std::nullopt;
    SmallVector<Location> locs;
    for (Attribute element : array) {
      auto loc = dyn_cast<LocationAttr>(element);
      if (!loc)
        return std::nullopt;
      locs.push_back(loc);
    }
    return locs;
  };

  if (auto fused = dyn_cast<FusedLoc>(fieldsOp.getLoc())) {
    if (auto locs = asFieldLocs(fused.getMetadata()))
      return *locs;
    if (auto locs = asFieldLocs(fieldsOp.getFieldLocsAttr()))
      return *locs;
  }
  return SmallVector<Location>(numFields, fieldsOp.getLoc());
}

void ClassOp::updateFields(ArrayRef<Location> newLocations,
                           ArrayRef<Value> newValues,
                           ArrayRef<Attribute> newNames) {
  ClassFieldsOp fieldsOp = getFieldsTerminator(*this);
  assert(fieldsOp && "class body must end with om.class.fields");
  if (!fieldsOp)
    return;
  MLIRContext *context = getContext();

  SmallVector<Attribute> names(getFieldNames().getValue());
  SmallVector<NamedAttribute> types(getFieldTypes().getValue());
  SmallVector<Value> values(fieldsOp.getFields());
  SmallVector<Location> locs = getCurrentFieldLocs(fieldsOp, names.size());

  names.append(newNames.begin(), newNames.end());
  locs.append(newLocations.begin(), newLocations.end());
  values.append(newValues.begin(), newValues.end());

  // A name that is not a string or already has a type entry gets none, so the
  // dictionary stays valid; the class then fails verification.
  llvm::SmallDenseSet<StringAttr> typed;
  for (NamedAttribute type : types)
    typed.insert(type.getName());
  for (auto [nameAttr, value] : llvm::zip(newNames, newValues)) {
    auto name = dyn_cast<StringAttr>(nameAttr);
    if (name && typed.insert(name).second)
      types.push_back(makeFieldType(name, value.getType()));
  }

  setFieldNamesAttr(ArrayAttr::get(context, names));
  setFieldTypesAttr(DictionaryAttr::get(context, types));
  fieldsOp.getFieldsMutable().assign(values);

  // An existing `field_locs` is extended so that it keeps one entry per field.
  if (ArrayAttr fieldLocs = fieldsOp.getFieldLocsAttr()) {
    SmallVector<Attribute> extended(fieldLocs.getValue());
    for (Location loc : newLocations)
      extended.push_back(LocationAttr(loc));
    fieldsOp.setFieldLocsAttr(ArrayAttr::get(context, extended));
  }

  // The fused list drops unknown and repeated locations; the metadata keeps
  // one location per field.
  SmallVector<Attribute> locAttrs;
  for (Location loc : locs)
    locAttrs.push_back(LocationAttr(loc));
  fieldsOp->setLoc(
      FusedLoc::get(locs, ArrayAttr::get(context, locAttrs), context));
}

Location ClassOp::getFieldLocByIndex(size_t i) {
  ClassFieldsOp fieldsOp = getFieldsTerminator(*this);
  if (!fieldsOp)
    return getLoc();
  // An index past `field_locs` gets the terminator's location.
  if (ArrayAttr fieldLocs = fieldsOp.getFieldLocsAttr())
    if (i < fieldLocs.size())
      if (auto loc = dyn_cast<LocationAttr>(fieldLocs[i]))
        return loc;
  return fieldsOp.getLoc();
}

ParseResult ClassExternOp::parse(OpAsmParser &parser, OperationState &state) {
  return parseClassLike(parser, state);
}

void ClassExternOp::print(OpAsmPrinter &p) { printClassLike(*this, p); }

void ClassExternOp::getAsmBlockArgumentNames(Region &region,
                                             OpAsmSetValueNameFn setNameFn) {
  getClassLikeAsmBlockArgumentNames(*this, region, setNameFn);
}

LogicalResult ClassExternOp::verify() {
  if (failed(verifyClassLike(*this)))
    return failure();
  if (!getBodyBlock()->empty())
    return emitOpError() << "external class body should be empty";

  // Every field of the header needs a name and a type that the printed form
  // can carry: a string name, given once, with a type entry in fieldTypes.
  DictionaryAttr fieldTypes = getFieldTypes();
  llvm::SmallDenseSet<StringAttr> seen;
  for (Attribute nameAttr : getFieldNames()) {
    auto name = dyn_cast<StringAttr>(nameAttr);
    if (!name)
      return emitOpError() << "field name is not a StringAttr";
    if (!seen.insert(name).second)
      return emitOpError() << "field " << name << " is defined twice";
    if (!isa_and_nonnull<TypeAttr>(fieldTypes.get(name)))
      return emitOpError() << "field " << name << " has no type";
  }
  return verifyFieldTypeEntries(*this, seen);
}

LogicalResult ClassFieldsOp::verify() {
  if (std::optional<ArrayAttr> fieldLocs = getFieldLocs())
    if (fieldLocs->size() != getNumOperands())
      return emitOpError() << "size of field_locs (" << fieldLocs->size()
                           << ") does not match number of fields ("
                           << getNumOperands() << ")";
  return success();
}

//===----------------------------------------------------------------------===//
// Objects
//===----------------------------------------------------------------------===//

/// Find the class `className` that `op` uses, in the nearest symbol table
/// through `symbolTables`, which caches the table, so checking many users
/// stays linear. Without such a class, report `before`, the name and `after`
/// as an error of `op` and return null.
static ClassLike lookupClass(Operation *op, SymbolTableCollection &symbolTables,
                             StringAttr className, StringRef before,
                             StringRef after) {
  auto classLike =
      symbolTables.lookupNearestSymbolFrom<ClassLike>(op, className);
  if (!classLike)
    op->emitOpError() << before << className << after;
  return classLike;
}

/// Find the class that the object operation `op` instantiates: the class
/// named `className`, which its result type `resultType` must name too.
static FailureOr<ClassLike>
verifyClassLikeSymbolUser(Operation *op, SymbolTableCollection &symbolTables,
                          ClassType resultType, StringAttr className) {
  StringAttr typeClassName = resultType.getClassName().getAttr();
  if (typeClassName != className)
    return op->emitOpError()
           << "result type (" << typeClassName
           << ") does not match referred to class (" << className << ")";
  if (ClassLike classLike = lookupClass(op, symbolTables, className,
                                        "refers to non-existant class (", ")"))
    return classLike;
  return failure();
}

/// Return the formal parameters of `classLike`: its body arguments.
static Block::BlockArgListType getFormalParams(ClassLike classLike) {
  Region &body = classLike.getBody();
  if (body.empty())
    return {};
  return body.front().getArguments();
}

LogicalResult ObjectOp::verifySymbolUses(SymbolTableCollection &symbolTables) {
  FailureOr<ClassLike> classLike = verifyClassLikeSymbolUser(
      *this, symbolTables, getType(), getClassNameAttr().getAttr());
  if (failed(classLike))
    return failure();

  Block::BlockArgListType formalParams = getFormalParams(*classLike);
  OperandRange actualParams = getActualParams();
  if (formalParams.size() != actualParams.size()) {
    auto diag = emitOpError()
                << "actual parameter list doesn't match formal parameter list";
    diag.attachNote(classLike->getLoc())
        << "formal parameters: " << formalParams;
    diag.attachNote(getLoc()) << "actual parameters: " << actualParams;
    return diag;
  }

  for (auto [actual, formal] : llvm::zip_equal(actualParams, formalParams))
    if (actual.getType() != formal.getType())
      return emitOpError() << "actual parameter type (" << actual.getType()
                           << ") doesn't match formal parameter type ("
                           << formal.getType() << ")";
  return success();
}

LogicalResult
ElaboratedObjectOp::verifySymbolUses(SymbolTableCollection &symbolTables) {
  FailureOr<ClassLike> classLike = verifyClassLikeSymbolUser(
      *this, symbolTables, getType(), getClassNameAttr().getAttr());
  if (failed(classLike))
    return failure();

  ArrayAttr fieldNames = classLike->getFieldNames();
  OperandRange fieldValues = getFieldValues();
  if (fieldNames.size() != fieldValues.size())
    return emitOpError()
           << "field value list doesn't match class field list, expected "
           << fieldNames.size() << " values but got " << fieldValues.size();

  // An external class may list a field that has no type entry, or a field
  // name that is not a string; no value can match such a field, so it is
  // reported as a mismatch, with the absent type written as MLIR writes a
  // null type. The absent type itself is never read.
  for (auto [nameAttr, value] : llvm::zip_equal(fieldNames, fieldValues)) {
    auto name = dyn_cast<StringAttr>(nameAttr);
    std::optional<Type> fieldType =
        name ? classLike->getFieldType(name) : std::nullopt;
    if (fieldType && *fieldType == value.getType())
      continue;
    auto diag = emitOpError()
                << "field value type for " << nameAttr << " ("
                << value.getType() << ") doesn't match class field type (";
    if (fieldType)
      diag << *fieldType;
    else
      diag << "<<NULL TYPE>>";
    return diag << ")";
  }
  return success();
}

LogicalResult
ObjectFieldOp::verifySymbolUses(SymbolTableCollection &symbolTables) {
  StringAttr className =
      cast<ClassType>(getObject().getType()).getClassName().getAttr();
  ClassLike classLike =
      lookupClass(*this, symbolTables, className, "class ", " was not found");
  if (!classLike)
    return failure();

  std::optional<Type> fieldType = classLike.getFieldType(getFieldAttr());
  if (!fieldType) {
    auto diag = emitOpError()
                << "referenced non-existent field " << getFieldAttr();
    diag.attachNote(classLike.getLoc()) << "class defined here";
    return diag;
  }

  if (*fieldType != getType())
    return emitOpError() << "expected type " << getType()
                         << ", but accessed field has type " << *fieldType;
  return success();
}

//===----------------------------------------------------------------------===//
// Constants, unknown values and casts
//===----------------------------------------------------------------------===//

OpFoldResult ConstantOp::fold(FoldAdaptor) { return getValueAttr(); }

/// Return the attribute kind that holds the constants of the om type `type`,
/// as a phrase for diagnostics, and whether `value` is of that kind. An om
/// type without constants gives an empty phrase.
static std::pair<StringRef, bool> getConstantKind(Type type, Attribute value) {
  return llvm::TypeSwitch<Type, std::pair<StringRef, bool>>(type)
      .Case([&](StringType) {
        return std::make_pair("a string attribute", isa<StringAttr>(value));
      })
      .Case([&](OMIntegerType) {
        return std::make_pair("an om integer attribute",
                              isa<tessark::om::IntegerAttr>(value));
      })
      .Case([&](ListType) {
        return std::make_pair("an om list attribute", isa<ListAttr>(value));
      })
      .Case([&](ReferenceType) {
        return std::make_pair("an om reference attribute",
                              isa<ReferenceAttr>(value));
      })
      .Case([&](SymbolRefType) {
        return std::make_pair("an om symbol reference attribute",
                              isa<tessark::om::SymbolRefAttr>(value));
      })
      .Default([](Type) { return std::make_pair("", false); });
}

// The attributes of free type (strings, builtin integers) are tied to their
// kinds here; the om attributes report their own om types, and the generated
// checks have already matched those with the result type.
LogicalResult ConstantOp::verify() {
  TypedAttr value = getValueAttr();
  Type type = getType();
  if (isa<OMDialect>(type.getDialect())) {
    auto [kind, fits] = getConstantKind(type, value);
    if (kind.empty())
      return emitOpError() << "no constant can have type " << type;
    if (!fits)
      return emitOpError() << "a constant of type " << type << " must be "
                           << kind;
  }
  if (isa<StringAttr>(value) && !isa<StringType>(type))
    return emitOpError() << "a string attribute must have type "
                         << StringType::get(getContext()) << ", but got "
                         << type;
  if (isa<mlir::IntegerAttr>(value) && !isa<IntegerType, IndexType>(type))
    return emitOpError() << "a builtin integer attribute must have a builtin "
                            "integer or index type, but got "
                         << type;
  return success();
}

LogicalResult
UnknownValueOp::verifySymbolUses(SymbolTableCollection &symbolTables) {
  auto classType = dyn_cast<ClassType>(getType());
  if (!classType)
    return success();
  if (!lookupClass(*this, symbolTables, classType.getClassName().getAttr(),
                   "refers to non-existant class (", ")"))
    return failure();
  return success();
}

//===----------------------------------------------------------------------===//
// Lists
//===----------------------------------------------------------------------===//

ParseResult ListCreateOp::parse(OpAsmParser &parser, OperationState &result) {
  SmallVector<OpAsmParser::UnresolvedOperand> operands;
  Type elementType;
  if (parser.parseOperandList(operands) ||
      parser.parseOptionalAttrDict(result.attributes) || parser.parseColon() ||
      parser.parseType(elementType))
    return failure();
  // "-> type" gives a result type whose element type is not that of the
  // operands, as the printer writes it.
  Type resultType;
  if (succeeded(parser.parseOptionalArrow())) {
    if (parser.parseType(resultType))
      return failure();
  } else {
    resultType = ListType::get(elementType);
  }
  result.addTypes(resultType);
  return parser.resolveOperands(operands, elementType, result.operands);
}

void ListCreateOp::print(OpAsmPrinter &p) {
  p << ' ';
  p.printOperands(getInputs());
  p.printOptionalAttrDict((*this)->getAttrs());
  Type elementType = getType().getElementType();
  if (getInputs().empty() || getInputs().front().getType() == elementType) {
    p << " : " << elementType;
    return;
  }
  p << " : " << getInputs().front().getType() << " -> " << getType();
}

//===----------------------------------------------------------------------===//
// Integer arithmetic
//===----------------------------------------------------------------------===//

/// Folds `op` to `operand`, unless `operand` is the result of `op` itself
/// (possible in graph regions), which the folding driver would take for an
/// in-place fold and retry forever.
static OpFoldResult forwardOperand(Operation *op, Value operand) {
  if (operand == op->getResult(0))
    return {};
  return operand;
}

/// Folds leave an operation as it is rather than read or build an integer
/// wider than this: a left shift by a few digits of text would otherwise make
/// an integer of millions of bits.
constexpr unsigned kMaxFoldedIntegerWidth = 4096;

/// Reads two builtin integer attributes as `APSInt`s (only unsigned integer
/// types give an unsigned value) at their common width, by the width rule.
static std::pair<APSInt, APSInt> readAtCommonWidth(mlir::IntegerAttr lhsAttr,
                                                   mlir::IntegerAttr rhsAttr) {
  return extendToCommonWidth(
      APSInt(lhsAttr.getValue(), lhsAttr.getType().isUnsignedInteger()),
      APSInt(rhsAttr.getValue(), rhsAttr.getType().isUnsignedInteger()));
}

FailureOr<APSInt> tessark::om::emitIntegerRuleResult(Operation *op,
                                                     IntegerRuleResult result) {
  if (result)
    return std::move(*result);
  return op->emitOpError(result.getError().str());
}

IntegerOpKind IntegerAddOp::getIntegerOpKind() { return IntegerOpKind::Add; }
IntegerOpKind IntegerMulOp::getIntegerOpKind() { return IntegerOpKind::Mul; }
IntegerOpKind IntegerShrOp::getIntegerOpKind() { return IntegerOpKind::Shr; }
IntegerOpKind IntegerShlOp::getIntegerOpKind() { return IntegerOpKind::Shl; }
IntegerOpKind IntegerAndOp::getIntegerOpKind() { return IntegerOpKind::And; }
IntegerOpKind IntegerOrOp::getIntegerOpKind() { return IntegerOpKind::Or; }
IntegerOpKind IntegerXorOp::getIntegerOpKind() { return IntegerOpKind::Xor; }

/// Whether folding `op` on operands of `width` bits, with right operand `rhs`,
/// reads or builds an integer wider than the fold bound. A shift by a bad
/// amount is not: its evaluation fails and reports the amount.
static bool exceedsFoldedWidth(IntegerBinaryOp op, unsigned width,
                               const APSInt &rhs) {
  uint64_t resultWidth = width;
  IntegerOpKind kind = op.getIntegerOpKind();
  if (kind == IntegerOpKind::Shl || kind == IntegerOpKind::Shr) {
    uint64_t amount;
    if (checkShiftAmount(kind, width, rhs, amount))
      return false;
    resultWidth += kind == IntegerOpKind::Shl ? amount : 0;
  }
  return resultWidth > kMaxFoldedIntegerWidth;
}

/// Folds add, mul, shr and shl of two `#om.integer` constants, after
/// extending the narrower operand to the wider width.
static OpFoldResult foldIntegerBinaryArithmetic(IntegerBinaryOp op,
                                                ArrayRef<Attribute> operands) {
  auto lhsAttr = dyn_cast_or_null<tessark::om::IntegerAttr>(operands[0]);
  auto rhsAttr = dyn_cast_or_null<tessark::om::IntegerAttr>(operands[1]);
  if (!lhsAttr || !rhsAttr)
    return {};

  auto [lhs, rhs] = readAtCommonWidth(lhsAttr.getValue(), rhsAttr.getValue());
  if (exceedsFoldedWidth(op, lhs.getBitWidth(), rhs))
    return {};

  FailureOr<APSInt> result = op.evaluateIntegerOperation(lhs, rhs);
  if (failed(result))
    return {};
  MLIRContext *context = op->getContext();
  return tessark::om::IntegerAttr::get(
      context, mlir::IntegerAttr::get(context, *result));
}

/// Folds and, or and xor of two builtin integer constants.
static OpFoldResult foldIntegerBitwise(IntegerBinaryOp op,
                                       ArrayRef<Attribute> operands) {
  auto lhsAttr = dyn_cast_or_null<mlir::IntegerAttr>(operands[0]);
  auto rhsAttr = dyn_cast_or_null<mlir::IntegerAttr>(operands[1]);
  if (!lhsAttr || !rhsAttr)
    return {};
  unsigned width = lhsAttr.getValue().getBitWidth();
  if (rhsAttr.getValue().getBitWidth() != width ||
      width > kMaxFoldedIntegerWidth)
    return {};

  FailureOr<APSInt> result = op.evaluateIntegerOperation(
      APSInt(lhsAttr.getValue(), true), APSInt(rhsAttr.getValue(), true));
  if (failed(result))
    return {};
  return mlir::IntegerAttr::get(lhsAttr.getType(), result->extOrTrunc(width));
}

/// Whether `attr` is a builtin integer constant with all bits 0 (`zero`) or
/// all bits 1. A 0-bit integer is both.
static bool isIntegerConstant(Attribute attr, bool zero) {
  auto integer = dyn_cast_or_null<mlir::IntegerAttr>(attr);
  if (!integer)
    return false;
  return zero ? integer.getValue().isZero() : integer.getValue().isAllOnes();
}

static Attribute getIntegerConstant(IntegerType type, bool zero) {
  unsigned width = type.getWidth();
  return mlir::IntegerAttr::get(type, zero ? APInt::getZero(width)
                                           : APInt::getAllOnes(width));
}

OpFoldResult IntegerAddOp::fold(FoldAdaptor adaptor) {
  return foldIntegerBinaryArithmetic(*this, adaptor.getOperands());
}

OpFoldResult IntegerMulOp::fold(FoldAdaptor adaptor) {
  return foldIntegerBinaryArithmetic(*this, adaptor.getOperands());
}

OpFoldResult IntegerShrOp::fold(FoldAdaptor adaptor) {
  return foldIntegerBinaryArithmetic(*this, adaptor.getOperands());
}

OpFoldResult IntegerShlOp::fold(FoldAdaptor adaptor) {
  return foldIntegerBinaryArithmetic(*this, adaptor.getOperands());
}

OpFoldResult IntegerAndOp::fold(FoldAdaptor adaptor) {
  if (OpFoldResult result = foldIntegerBitwise(*this, adaptor.getOperands()))
    return result;
  if (isIntegerConstant(adaptor.getLhs(), /*zero=*/true) ||
      isIntegerConstant(adaptor.getRhs(), /*zero=*/true))
    return getIntegerConstant(getType(), /*zero=*/true);
  if (isIntegerConstant(adaptor.getLhs(), /*zero=*/false))
    return forwardOperand(*this, getRhs());
  if (isIntegerConstant(adaptor.getRhs(), /*zero=*/false))
    return forwardOperand(*this, getLhs());
  return {};
}

OpFoldResult IntegerOrOp::fold(FoldAdaptor adaptor) {
  if (OpFoldResult result = foldIntegerBitwise(*this, adaptor.getOperands()))
    return result;
  if (isIntegerConstant(adaptor.getLhs(), /*zero=*/false) ||
      isIntegerConstant(adaptor.getRhs(), /*zero=*/false))
    return getIntegerConstant(getType(), /*zero=*/false);
  if (isIntegerConstant(adaptor.getLhs(), /*zero=*/true))
    return forwardOperand(*this, getRhs());
  if (isIntegerConstant(adaptor.getRhs(), /*zero=*/true))
    return forwardOperand(*this, getLhs());
  return {};
}

OpFoldResult IntegerXorOp::fold(FoldAdaptor adaptor) {
  if (OpFoldResult result = foldIntegerBitwise(*this, adaptor.getOperands()))
    return result;
  if (isIntegerConstant(adaptor.getLhs(), /*zero=*/true))
    return forwardOperand(*this, getRhs());
  if (isIntegerConstant(adaptor.getRhs(), /*zero=*/true))
    return forwardOperand(*this, getLhs());
  return {};
}

//===----------------------------------------------------------------------===//
// String concatenation
//===----------------------------------------------------------------------===//

/// Folds and canonicalization leave a concatenation as it is rather than
/// build a string longer than this: a chain of concatenations of a value with
/// itself doubles the length at each step.
constexpr size_t kMaxFoldedStringLength = size_t(1) << 20;

OpFoldResult StringConcatOp::fold(FoldAdaptor adaptor) {
  ArrayRef<Attribute> operands = adaptor.getStrings();
  if (operands.size() == 1) {
    if (operands.front())
      return operands.front();
    return forwardOperand(*this, getStrings().front());
  }

  size_t length = 0;
  for (Attribute operand : operands) {
    auto string = dyn_cast_or_null<StringAttr>(operand);
    if (!string)
      return {};
    length += string.size();
  }
  if (length > kMaxFoldedStringLength)
    return {};
  std::string text;
  text.reserve(length);
  for (Attribute operand : operands)
    text += cast<StringAttr>(operand).getValue();
  return StringAttr::get(text, getType());
}

/// Returns the concatenation that defines `value` if `value` is its only use,
/// so that the concatenation can be inlined into that use.
static StringConcatOp getInlinableConcat(Value value) {
  auto concat = value.getDefiningOp<StringConcatOp>();
  if (!concat || !value.hasOneUse())
    return {};
  return concat;
}

namespace {
/// Inlines the operands of nested concatenations that have no other user.
///
/// A concatenation whose only user is another concatenation is left to that
/// user, and a user inlines the whole nest below it in one step, so that
/// flattening a chain of n concatenations costs O(n) whatever order the
/// driver visits them in.
struct FlattenOMStringConcat : public OpRewritePattern<StringConcatOp> {
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(StringConcatOp concat,
                                PatternRewriter &rewriter) const override {
    Value result = concat.getResult();
    if (result.hasOneUse() && isa<StringConcatOp>(*result.user_begin()))
      return failure();
    if (llvm::none_of(concat.getStrings(), getInlinableConcat))
      return failure();

    // Depth-first walk over the nest, keeping operands in order.
    SmallVector<Value> newOperands;
    SmallVector<Value> worklist(llvm::reverse(concat.getStrings()));
    while (!worklist.empty()) {
      Value operand = worklist.pop_back_val();
      if (StringConcatOp inner = getInlinableConcat(operand))
        llvm::append_range(worklist, llvm::reverse(inner.getStrings()));
      else
        newOperands.push_back(operand);
    }

    rewriter.modifyOpInPlace(concat,
                             [&]() { concat->setOperands(newOperands); });
    return success();
  }
};

/// Merges runs of adjacent string constants into one constant and drops
/// empty string constants. A run is cut where its text would grow beyond the
/// fold bound, so that the merged constants stay within it (a constant that
/// is already longer stays alone).
struct MergeAdjacentOMStringConstants
    : public OpRewritePattern<StringConcatOp> {
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(StringConcatOp concat,
                                PatternRewriter &rewriter) const override {
    SmallVector<Value> newOperands;
    SmallVector<Value> run;
    std::string buffer;
    bool changed = false;

    auto flush = [&]() {
      if (run.size() == 1) {
        newOperands.push_back(run.front());
      } else if (run.size() > 1) {
        auto merged =
            cast<TypedAttr>(StringAttr::get(buffer, concat.getType()));
        newOperands.push_back(
            rewriter.createOrFold<ConstantOp>(concat.getLoc(), merged));
        changed = true;
      }
      run.clear();
      buffer.clear();
    };

    for (Value operand : concat.getStrings()) {
      auto constant = operand.getDefiningOp<ConstantOp>();
      auto string =
          constant ? dyn_cast<StringAttr>(constant.getValue()) : StringAttr();
      if (!string) {
        flush();
        newOperands.push_back(operand);
        continue;
      }
      if (string.getValue().empty()) {
        changed = true;
        continue;
      }
      if (buffer.size() + string.size() > kMaxFoldedStringLength)
        flush();
      buffer += string.getValue();
      run.push_back(operand);
    }
    flush();

    if (!changed)
      return failure();
    if (newOperands.empty()) {
      rewriter.replaceOpWithNewOp<ConstantOp>(
          concat, cast<TypedAttr>(StringAttr::get("", concat.getType())));
      return success();
    }
    rewriter.modifyOpInPlace(concat,
                             [&]() { concat->setOperands(newOperands); });
    return success();
  }
};
} // namespace

void StringConcatOp::getCanonicalizationPatterns(RewritePatternSet &results,
                                                 MLIRContext *context) {
  results.add<FlattenOMStringConcat, MergeAdjacentOMStringConstants>(context);
}

//===----------------------------------------------------------------------===//
// Equality and assertions
//===----------------------------------------------------------------------===//

/// `attr` as equality compares it.
static EqualityOperand getEqualityOperand(Attribute attr) {
  if (auto string = dyn_cast<StringAttr>(attr))
    return EqualityOperand::ofString(string.getValue());
  if (auto integer = dyn_cast<tessark::om::IntegerAttr>(attr)) {
    mlir::IntegerAttr value = integer.getValue();
    return EqualityOperand::ofOMInteger(value.getValue(),
                                        value.getType().isUnsignedInteger());
  }
  if (auto integer = dyn_cast<mlir::IntegerAttr>(attr))
    return EqualityOperand::ofBuiltinInteger(integer.getValue());
  return EqualityOperand::other();
}

FailureOr<Attribute> PropEqOp::evaluateBinaryEquality(Attribute lhs,
                                                      Attribute rhs) {
  if (!lhs || !rhs)
    return failure();
  std::optional<bool> equal =
      evaluateEquality(getEqualityOperand(lhs), getEqualityOperand(rhs));
  if (!equal)
    return failure();
  // Strings and builtin integers of different types are different
  // attributes.
  auto lhsTyped = dyn_cast<TypedAttr>(lhs), rhsTyped = dyn_cast<TypedAttr>(rhs);
  if (!isa<tessark::om::IntegerAttr>(lhs) && lhsTyped && rhsTyped &&
      lhsTyped.getType() != rhsTyped.getType())
    equal = false;
  return Attribute(
      mlir::IntegerAttr::get(IntegerType::get(getContext(), 1), *equal));
}

OpFoldResult PropEqOp::fold(FoldAdaptor adaptor) {
  FailureOr<Attribute> result =
      evaluateBinaryEquality(adaptor.getLhs(), adaptor.getRhs());
  if (failed(result))
    return {};
  return *result;
}

//===----------------------------------------------------------------------===//
// Paths
//===----------------------------------------------------------------------===//

/// Checks that `target` names an `hw.hierpath` seen from `op`.
static LogicalResult verifyHierPathTarget(Operation *op,
                                          FlatSymbolRefAttr target,
                                          SymbolTableCollection &symbolTable) {
  if (!symbolTable.lookupNearestSymbolFrom<tessark::hw::HierPathOp>(op, target))
    return op->emitOpError("invalid symbol reference");
  return success();
}

LogicalResult
BasePathCreateOp::verifySymbolUses(SymbolTableCollection &symbolTable) {
  return verifyHierPathTarget(*this, getTargetAttr(), symbolTable);
}

LogicalResult
PathCreateOp::verifySymbolUses(SymbolTableCollection &symbolTable) {
  return verifyHierPathTarget(*this, getTargetAttr(), symbolTable);
}

namespace tessark::om {
/// Streams a string attribute into a diagnostic as its bare value. Declared
/// only for the generated code below, whose strict property conversion names
/// an unknown key this way ("unknown key 'sym_visibility' when ...").
static InFlightDiagnostic &&operator<<(InFlightDiagnostic &&diag,
                                       StringAttr name) {
  return std::move(diag << name.getValue());
}
} // namespace tessark::om

#define GET_OP_CLASSES
#include "om/OMOps.cpp.inc"
