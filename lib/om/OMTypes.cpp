//===- OMTypes.cpp - Object model types -----------------------------------===//

#include "om/OMTypes.h"
#include "OMUtilsInternal.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/DialectImplementation.h"
#include "om/OMDialect.h"
#include "llvm/ADT/TypeSwitch.h"
#include <thread>

using namespace mlir;
using namespace tessark::om;

#define GET_TYPEDEF_CLASSES
#include "om/OMTypes.cpp.inc"

// Registers the dialect's types and hands their parsing and printing to generated code, with a
// limit on how deeply parses may nest. parseType holds a NestingGuard throughout, so nested parses
// on one thread share a single depth count. The first parse past the limit reports an error and
// mutes that thread's further diagnostics until the outermost guard is destroyed.
void OMDialect::registerTypes() {
  addTypes<
#define GET_TYPEDEF_LIST
#include "om/OMTypes.cpp.inc"
      >();
}

NestingGuard::State &NestingGuard::state() {
  static thread_local State value;
  return value;
}

// Only the guard that brings the depth back to zero removes the muting handler, so the enclosing
// parsers stay quiet while they unwind.
NestingGuard::~NestingGuard() {
  if (--current.depth != 0 || !current.mutedContext)
    return;
  current.mutedContext->getDiagEngine().eraseHandler(current.mutedHandler);
  current.mutedContext = nullptr;
}

LogicalResult NestingGuard::check(AsmParser &parser, SMLoc loc) const {
  if (current.depth <= kMaxDepth)
    return success();
  // Already reported, to a parser that went on after the failure.
  if (current.mutedContext)
    return failure();
  parser.emitError(loc) << "om types and attributes nested more than "
                        << kMaxDepth << " levels deep";
  // Every enclosing parser reports its own failure to parse a parameter.
  current.mutedContext = parser.getContext();
  // Registered after the error above has been emitted, or the handler would swallow that one too.
  current.mutedHandler = current.mutedContext->getDiagEngine().registerHandler(
      [thread = std::this_thread::get_id()](Diagnostic &) {
        // Success marks a diagnostic as handled; failure passes those of other threads on to the
        // next handler.
        return success(std::this_thread::get_id() == thread);
      });
  return failure();
}

Type OMDialect::parseType(DialectAsmParser &parser) const {
  SMLoc typeLoc = parser.getCurrentLocation();
  NestingGuard guard;
  if (failed(guard.check(parser, typeLoc)))
    return {};
  StringRef mnemonic;
  Type genType;
  OptionalParseResult parseResult =
      generatedTypeParser(parser, &mnemonic, genType);
  // A value means the mnemonic was recognised, even if parsing its parameters failed and left
  // genType null.
  if (parseResult.has_value())
    return genType;
  parser.emitError(typeLoc) << "unknown  type `" << mnemonic << "` in dialect `"
                            << getNamespace() << "`";
  return {};
}

void OMDialect::printType(Type type, DialectAsmPrinter &printer) const {
  (void)generatedTypePrinter(type, printer);
}
