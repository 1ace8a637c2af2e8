//===- OMOps.cpp - Object model operations --------------------------------===//

#include "om/OMOps.h"
#include "OMUtilsInternal.h"
#include "hw/HWOps.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/PatternMatch.h"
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

OpFoldResult ConstantOp::fold(FoldAdaptor) { return getValueAttr(); }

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
  result.addTypes(ListType::get(elementType));
  return parser.resolveOperands(operands, elementType, result.operands);
}

void ListCreateOp::print(OpAsmPrinter &p) {
  p << ' ';
  p.printOperands(getInputs());
  p.printOptionalAttrDict((*this)->getAttrs());
  p << " : " << getType().getElementType();
}

//===----------------------------------------------------------------------===//
// Integer arithmetic
//===----------------------------------------------------------------------===//

/// Reads a builtin integer attribute as an `APSInt`; only unsigned integer
/// types give an unsigned value.
static APSInt toAPSInt(mlir::IntegerAttr attr) {
  return APSInt(attr.getValue(), attr.getType().isUnsignedInteger());
}

/// Folds add, mul, shr and shl of two `#om.integer` constants, after
/// extending the narrower operand to the wider width.
static OpFoldResult foldIntegerBinaryArithmetic(IntegerBinaryOp op,
                                                ArrayRef<Attribute> operands) {
  auto lhsAttr = dyn_cast_or_null<tessark::om::IntegerAttr>(operands[0]);
  auto rhsAttr = dyn_cast_or_null<tessark::om::IntegerAttr>(operands[1]);
  if (!lhsAttr || !rhsAttr)
    return {};

  APSInt lhs = toAPSInt(lhsAttr.getValue());
  APSInt rhs = toAPSInt(rhsAttr.getValue());
  unsigned width = std::max(lhs.getBitWidth(), rhs.getBitWidth());
  lhs = lhs.extend(width);
  rhs = rhs.extend(width);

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
  if (rhsAttr.getValue().getBitWidth() != width)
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
    return getRhs();
  if (isIntegerConstant(adaptor.getRhs(), /*zero=*/false))
    return getLhs();
  return {};
}

OpFoldResult IntegerOrOp::fold(FoldAdaptor adaptor) {
  if (OpFoldResult result = foldIntegerBitwise(*this, adaptor.getOperands()))
    return result;
  if (isIntegerConstant(adaptor.getLhs(), /*zero=*/false) ||
      isIntegerConstant(adaptor.getRhs(), /*zero=*/false))
    return getIntegerConstant(getType(), /*zero=*/false);
  if (isIntegerConstant(adaptor.getLhs(), /*zero=*/true))
    return getRhs();
  if (isIntegerConstant(adaptor.getRhs(), /*zero=*/true))
    return getLhs();
  return {};
}

OpFoldResult IntegerXorOp::fold(FoldAdaptor adaptor) {
  if (OpFoldResult result = foldIntegerBitwise(*this, adaptor.getOperands()))
    return result;
  if (isIntegerConstant(adaptor.getLhs(), /*zero=*/true))
    return getRhs();
  if (isIntegerConstant(adaptor.getRhs(), /*zero=*/true))
    return getLhs();
  return {};
}

//===----------------------------------------------------------------------===//
// String concatenation
//===----------------------------------------------------------------------===//

OpFoldResult StringConcatOp::fold(FoldAdaptor adaptor) {
  ArrayRef<Attribute> operands = adaptor.getStrings();
  if (operands.size() == 1) {
    if (operands.front())
      return operands.front();
    return getStrings().front();
  }

  std::string text;
  for (Attribute operand : operands) {
    auto string = dyn_cast_or_null<StringAttr>(operand);
    if (!string)
      return {};
    text += string.getValue();
  }
  return StringAttr::get(text, getType());
}

namespace {
/// Returns the concatenation that defines `value` if `value` is its only use,
/// so that the concatenation can be inlined into that use.
static StringConcatOp getInlinableConcat(Value value) {
  auto concat = value.getDefiningOp<StringConcatOp>();
  if (!concat || !value.hasOneUse())
    return {};
  return concat;
}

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
/// empty string constants.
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

OpFoldResult PropEqOp::fold(FoldAdaptor adaptor) {
  if (!adaptor.getLhs() || !adaptor.getRhs())
    return {};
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
