//===- Schema.h - JSON Schema of one class's evaluation ---------*- C++ -*-===//
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_EVALUATOR_SCHEMA_H
#define TESSARK_OM_EVALUATOR_SCHEMA_H

#include "mlir/IR/BuiltinOps.h"
#include "om/Evaluator/BoundedStream.h"
#include "om/OMOpInterfaces.h"
#include "llvm/Support/Error.h"
#include "llvm/Support/raw_ostream.h"

namespace tessark::om::evaluator {

struct SchemaWriterOptions {
  /// Spaces per nesting level; 0 writes one line.
  unsigned indent = 2;
  /// The most bytes to write.
  uint64_t maxOutputBytes = kDefaultMaxOutputBytes;
};

/// Writes a JSON Schema (draft 2020-12) of the evaluations of `cls`, a class
/// of `module`, as `writeJSON` writes them, followed by a newline. It has one
/// definition per class reachable from `cls` through field types, named as
/// the class: `class` fixed to the class name, `fields` with every field
/// required and typed by its MLIR type, no other members. Integers are
/// `integer`, `i1` `boolean`, strings `string`, lists arrays of their
/// element type, paths, base paths and references objects of their JSON
/// form, objects their class's definition or a `{"$ref": "#oN"}` reference,
/// and `!om.any` (or a field without a type) any evaluated value; every
/// value may be null (unknown). Only a model with `!om.any` makes a schema
/// that recurses through a generic value.
llvm::Error writeEvaluationSchema(llvm::raw_ostream &os, mlir::ModuleOp module,
                                  ClassLike cls,
                                  const SchemaWriterOptions &options = {});

} // namespace tessark::om::evaluator

#endif // TESSARK_OM_EVALUATOR_SCHEMA_H
