//===- OMOpInterfaces.cpp - Object model interfaces -----------------------===//

#include "om/OMOpInterfaces.h"
#include "om/OMOps.h"
#include "mlir/IR/Builders.h"

using namespace mlir;
using namespace tessark::om;

//===----------------------------------------------------------------------===//
// ClassLike
//===----------------------------------------------------------------------===//

std::optional<Type> getClassLikeFieldType(ClassLike classLike,
                                          StringAttr name) {
  DictionaryAttr fieldTypes = classLike.getFieldTypes();
  if (!fieldTypes)
    return std::nullopt;
  auto typeAttr = dyn_cast_or_null<TypeAttr>(fieldTypes.get(name));
  if (!typeAttr)
    return std::nullopt;
  return typeAttr.getValue();
}

void replaceClassLikeFieldTypes(ClassLike classLike,
                                AttrTypeReplacer &replacer) {
  DictionaryAttr fieldTypes = classLike.getFieldTypes();
  if (!fieldTypes)
    return;
  classLike->setAttr("fieldTypes", replacer.replace(fieldTypes));
}

NamedAttribute makeFieldType(StringAttr name, Type type) {
  return NamedAttribute(name, TypeAttr::get(type));
}

NamedAttribute makeFieldIdx(MLIRContext *context, StringAttr name,
                            unsigned index) {
  return NamedAttribute(name,
                        mlir::IntegerAttr::get(IndexType::get(context), index));
}

LogicalResult verifyClassLike(ClassLike classLike) {
  ArrayAttr names = classLike.getFormalParamNames();
  Region &body = classLike.getBody();
  Block::BlockArgListType args =
      body.empty() ? Block::BlockArgListType() : body.front().getArguments();
  if ((names ? names.size() : 0) == args.size())
    return success();

  auto diag = classLike.emitOpError(
      "formal parameter name list doesn't match formal parameter value list");
  diag.attachNote(classLike.getLoc()) << "formal parameter names: " << names;
  diag.attachNote(classLike.getLoc()) << "formal parameter values: " << args;
  return diag;
}

void getClassLikeAsmBlockArgumentNames(ClassLike classLike, Region &region,
                                       OpAsmSetValueNameFn setNameFn) {
  ArrayAttr names = classLike.getFormalParamNames();
  if (!names || region.empty())
    return;
  // Pairs by position; extra arguments or names of a class that fails the
  // parameter check are left alone. An empty name would leave the argument
  // numbered (%0), which reads back as the name "0" and prints as %_0, so it
  // is named as MLIR names an unnamed entry argument, by its index.
  for (auto [arg, name] : llvm::zip(region.front().getArguments(), names)) {
    auto str = dyn_cast<StringAttr>(name);
    if (!str)
      continue;
    if (str.empty())
      setNameFn(arg, ("arg" + Twine(arg.getArgNumber())).str());
    else
      setNameFn(arg, str.getValue());
  }
}

#include "om/OMOpInterfaces.cpp.inc"
