//===- OMOps.cpp - Object model operations --------------------------------===//

#include "om/OMOps.h"
#include "mlir/IR/Builders.h"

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

  // Argument i is written with parameter name i. An argument without a string
  // name (only in a class failing the parameter check) gets the printer's
  // name instead.
  Region &body = classLike.getBody();
  ArrayAttr paramNames = classLike.getFormalParamNames();
  p << "(";
  if (!body.empty()) {
    llvm::interleaveComma(
        llvm::enumerate(body.front().getArguments()), p, [&](auto it) {
          StringAttr name;
          if (paramNames && it.index() < paramNames.size())
            name = dyn_cast<StringAttr>(paramNames[it.index()]);
          if (name)
            p << "%" << name.getValue();
          else
            p.printOperand(it.value());
          p << ": " << it.value().getType();
        });
  }
  p << ") ";

  // A field without a type entry (possible in an external class built
  // programmatically) has its type printed as MLIR prints an absent type,
  // "<<NULL TYPE>>".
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
      p << ": " << classLike.getFieldType(name).value_or(Type());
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

ParseResult ClassOp::parse(OpAsmParser &parser, OperationState &state) {
  return parseClassLike(parser, state);
}

void ClassOp::print(OpAsmPrinter &p) { printClassLike(*this, p); }

void ClassOp::getAsmBlockArgumentNames(Region &region,
                                       OpAsmSetValueNameFn setNameFn) {
  getClassLikeAsmBlockArgumentNames(*this, region, setNameFn);
}

LogicalResult ClassOp::verify() { return verifyClassLike(*this); }

LogicalResult ClassOp::verifyRegions() {
  Block *body = getBodyBlock();
  auto fieldsOp =
      body->empty() ? ClassFieldsOp() : dyn_cast<ClassFieldsOp>(body->back());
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
  for (auto [nameAttr, value] : llvm::zip(fieldNames, fieldsOp.getFields())) {
    auto name = dyn_cast<StringAttr>(nameAttr);
    if (!name)
      return emitOpError() << "field name is not a StringAttr";
    auto typeAttr = dyn_cast_or_null<TypeAttr>(fieldTypes.get(name));
    if (!typeAttr || typeAttr.getValue() != value.getType()) {
      auto diag = emitOpError()
                  << "returns different field types than its terminator";
      diag.attachNote(fieldsOp.getLoc()) << "see terminator:";
      return diag;
    }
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
/// by `updateFields`; else its `field_locs`; else its location repeated. Only
/// an array of one location per field is taken from the first two.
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

  if (auto fused = dyn_cast<FusedLoc>(fieldsOp.getLoc()))
    if (auto locs = asFieldLocs(fused.getMetadata()))
      return *locs;
  if (auto locs = asFieldLocs(fieldsOp.getFieldLocsAttr()))
    return *locs;
  return SmallVector<Location>(numFields, fieldsOp.getLoc());
}

void ClassOp::updateFields(ArrayRef<Location> newLocations,
                           ArrayRef<Value> newValues,
                           ArrayRef<Attribute> newNames) {
  ClassFieldsOp fieldsOp = getFieldsTerminator(*this);
  assert(fieldsOp && "class body must end with om.class.fields");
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

  SmallVector<Attribute> locAttrs;
  for (Location loc : locs)
    locAttrs.push_back(LocationAttr(loc));
  fieldsOp->setLoc(
      FusedLoc::get(context, locs, ArrayAttr::get(context, locAttrs)));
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
  return success();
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

//===----------------------------------------------------------------------===//
// Constants, unknown values and casts
//===----------------------------------------------------------------------===//

//===----------------------------------------------------------------------===//
// Lists
//===----------------------------------------------------------------------===//

//===----------------------------------------------------------------------===//
// Integer arithmetic
//===----------------------------------------------------------------------===//

//===----------------------------------------------------------------------===//
// String concatenation
//===----------------------------------------------------------------------===//

//===----------------------------------------------------------------------===//
// Equality and assertions
//===----------------------------------------------------------------------===//

//===----------------------------------------------------------------------===//
// Paths
//===----------------------------------------------------------------------===//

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
