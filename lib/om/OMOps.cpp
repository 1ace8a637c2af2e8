//===- OMOps.cpp - Object model operations --------------------------------===//

#include "om/OMOps.h"
#include "OMUtilsInternal.h"
#include "hw/HWOps.h"
#include "mlir/IR/Builders.h"
#include "om/OMUtils.h"

using namespace mlir;
using namespace tessark::om;

//===----------------------------------------------------------------------===//
// Classes
//===----------------------------------------------------------------------===//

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

/// Reads the quoted path string of a frozen path operation.
static ParseResult parseQuotedPath(OpAsmParser &parser, std::string &spelling,
                                   llvm::SMLoc &loc) {
  loc = parser.getCurrentLocation();
  if (parser.parseOptionalString(&spelling))
    return parser.emitError(loc, "expected string");
  return success();
}

static ParseResult parseBasePathString(OpAsmParser &parser, PathAttr &path) {
  std::string spelling;
  llvm::SMLoc loc;
  if (parseQuotedPath(parser, spelling, loc))
    return failure();
  if (parseBasePath(parser.getContext(), spelling, path))
    return parser.emitError(loc, "invalid base path");
  return success();
}

static ParseResult parsePathString(OpAsmParser &parser, PathAttr &path,
                                   StringAttr &module, StringAttr &ref,
                                   StringAttr &field) {
  std::string spelling;
  llvm::SMLoc loc;
  if (parseQuotedPath(parser, spelling, loc))
    return failure();
  if (parsePath(parser.getContext(), spelling, path, module, ref, field))
    return parser.emitError(loc, "invalid path");
  return success();
}


#define GET_OP_CLASSES
#include "om/OMOps.cpp.inc"
