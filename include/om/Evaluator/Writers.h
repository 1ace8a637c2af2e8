//===- Writers.h - JSON, DOT and HTML output of values ----------*- C++ -*-===//
//
// Each writer writes through a `BoundedOStream` of its `maxOutputBytes`: past
// the limit it stops with the error of `makeOutputLimitError`, having passed
// at most the limit on to its stream.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_EVALUATOR_WRITERS_H
#define TESSARK_OM_EVALUATOR_WRITERS_H

#include "om/Evaluator/BoundedStream.h"
#include "om/Evaluator/Values.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/Support/Error.h"
#include "llvm/Support/raw_ostream.h"
#include <string>

namespace tessark::om::evaluator {

struct JSONWriterOptions {
  /// Spaces per nesting level; 0 writes one line. Levels deeper than 32
  /// keep the indentation of the 32nd.
  unsigned indent = 2;
  /// The most bytes to write.
  uint64_t maxOutputBytes = kDefaultMaxOutputBytes;
  /// Threads that may write parts of a large document at once (with 1 the
  /// calling thread writes it all); the text is the same with any number.
  unsigned threads = 1;
};

/// Writes `value` as JSON followed by a newline, streamed. An object is
/// {"class": NAME, "fields": {NAME: VALUE, ...}} with fields in declared
/// order. An object reached more than once (shared or through a cycle) has
/// the anchor {"$anchor": "oN", "class": ...} at its first occurrence in
/// depth-first field order and is {"$ref": "#oN"} at the later ones; anchors
/// are numbered o1, o2, ... in order of first occurrence. Integers are exact
/// numbers, `i1` true or false, strings strings, lists arrays, unknown null,
/// a path {"kind": KIND, "path": STRING} (KIND null for the empty path), a
/// base path {"basepath": STRING}, a reference {"module": M, "name": N}, a
/// symbol reference {"symbol": NAME}.
llvm::Error writeJSON(llvm::raw_ostream &os, const ValueNode &value,
                      const JSONWriterOptions &options = {});

struct DOTWriterOptions {
  /// The most bytes to write.
  uint64_t maxOutputBytes = kDefaultMaxOutputBytes;
};

/// Writes the object graph of `root` in Graphviz DOT: one node per object
/// with its class name and scalar fields, one edge per object-valued field
/// or list element, labelled by field name and index.
llvm::Error writeDOT(llvm::raw_ostream &os, const ObjectValue &root,
                     const DOTWriterOptions &options = {});

struct HTMLWriterOptions {
  /// The object path of the value shown, such as `Chip.cpu0`, as the page's
  /// title and the start of its paths; empty: the class of an object.
  std::string rootName;
  /// The most bytes to write, the whole page counted.
  uint64_t maxOutputBytes = kDefaultMaxOutputBytes;
  /// JSON of changes to list beside the tree and mark in it, as om-diff
  /// writes them for its page: [{"kind", "path", "old", "new"}, ...], the
  /// values as short texts; empty: none.
  std::string changesJSON;
};

/// Writes `value` as one self-contained interactive HTML page: a collapsible
/// tree with search and a filter, a class index, links for shared objects
/// and a details panel, over the JSON of `writeJSON` embedded in the page
/// and a side table of the classes' parameter and field types and, for
/// objects with a recorded origin (`ObjectValue::getOrigin`), where each was
/// created and its actual parameters (docs/evaluation.md describes it). The
/// page loads nothing from the network, and its Content-Security-Policy admits
/// only its own script and style.
llvm::Error writeHTML(llvm::raw_ostream &os, const ValueNode &value,
                      const HTMLWriterOptions &options = {});

/// Writes the page of a value given as JSON in `writeJSON`'s form, such as a
/// stored evaluation: the same page without the side table of types and
/// origins, which JSON does not carry. `json` must be valid JSON.
llvm::Error writeHTMLFromJSON(llvm::raw_ostream &os, llvm::StringRef json,
                              const HTMLWriterOptions &options = {});

/// Writes `classes` as a JSON array of {"name", "extern", "params",
/// "fields"}, the last two arrays of {"name", "type"}, indented as
/// `writeJSON` indents.
llvm::Error writeClassesJSON(llvm::raw_ostream &os,
                             llvm::ArrayRef<ClassDescription> classes,
                             unsigned indent = 2,
                             uint64_t maxOutputBytes = kDefaultMaxOutputBytes);

} // namespace tessark::om::evaluator

#endif // TESSARK_OM_EVALUATOR_WRITERS_H
