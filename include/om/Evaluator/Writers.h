//===- Writers.h - JSON and DOT output of values ----------------*- C++ -*-===//
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_EVALUATOR_WRITERS_H
#define TESSARK_OM_EVALUATOR_WRITERS_H

#include "om/Evaluator/Values.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/Support/Error.h"
#include "llvm/Support/raw_ostream.h"

namespace tessark::om::evaluator {

struct JSONWriterOptions {
  /// Spaces per nesting level; 0 writes one line.
  unsigned indent = 2;
  /// The most bytes of `$ref` pointers to write, which bounds the output.
  uint64_t maxPointerBytes = uint64_t(1) << 30;
};

/// Writes `value` as JSON followed by a newline, streamed. An object is
/// {"class": NAME, "fields": {NAME: VALUE, ...}} with fields in declared
/// order, an object met again {"$ref": POINTER} with the JSON Pointer of its
/// first occurrence in depth-first field order; integers are exact numbers,
/// `i1` true or false, strings strings, lists arrays, unknown null, a path
/// {"kind": KIND, "path": STRING} (KIND null for the empty path), a base path
/// {"basepath": STRING}, a reference {"module": M, "name": N}, a symbol
/// reference {"symbol": NAME}.
llvm::Error writeJSON(llvm::raw_ostream &os, const ValueNode &value,
                      const JSONWriterOptions &options = {});

/// Writes the object graph of `root` in Graphviz DOT: one node per object
/// with its class name and scalar fields, one edge per object-valued field
/// or list element, labelled by field name and index.
llvm::Error writeDOT(llvm::raw_ostream &os, const ObjectValue &root);

/// Writes `classes` as a JSON array of {"name", "extern", "params",
/// "fields"}, the last two arrays of {"name", "type"}.
void writeClassesJSON(llvm::raw_ostream &os,
                      llvm::ArrayRef<ClassDescription> classes);

} // namespace tessark::om::evaluator

#endif // TESSARK_OM_EVALUATOR_WRITERS_H
