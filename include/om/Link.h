//===- Link.h - Object model linker -----------------------------*- C++ -*-===//
//
// Joins the object models of several compilation units into one module.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_LINK_H
#define TESSARK_OM_LINK_H

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/OwningOpRef.h"
#include "llvm/ADT/ArrayRef.h"
#include <string>

namespace tessark::om {

/// One module to link and the name diagnostics give it, normally the name of
/// the file it was read from.
struct LinkInput {
  mlir::ModuleOp module;
  std::string name;
};

struct LinkOptions {
  /// Make every `om.class.extern` left without a definition an error.
  bool strict = false;
};

/// Links `inputs`, in this order, into one new module of `context` and
/// returns it, or returns null after reporting every error through the
/// context's diagnostic engine.
///
/// - Each input must verify; one that does not is reported by its name.
/// - Public symbols (classes not marked private, every `hw.module`, public
///   `hw.hierpath`s and other non-private symbols) share one namespace. A name
///   may be defined once; a second definition is an error at it with a note
///   at the first, except that `hw.module`s equal in everything but their
///   locations are kept once.
/// - A public `om.class.extern` of a class defined by an `om.class` must have
///   the formal parameter types of the definition, and each of its fields
///   must be a field of the definition of the same type; it is then dropped,
///   so that its uses resolve to the definition. An extern of a name that is
///   not defined is kept; several of them are merged into the first, which
///   gains the fields it lacks (they must agree on parameters and on the
///   types of shared fields). With `options.strict` such an extern is an
///   error.
/// - A private symbol whose name is taken by a public symbol or by a private
///   symbol of an earlier input is renamed to the first free `<name>_<N>`
///   (N = 1, 2, ...) that is not a symbol name of any input, and every
///   reference to it in its own input, in attributes and in types such as
///   `!om.class.type<@X>`, is updated.
/// - The result holds the remaining top-level operations of every input in
///   input order and the union of the inputs' module attributes; it is
///   checked before it is returned. The same inputs in the same order give
///   the same result.
///
/// The inputs are consumed: on success they are left empty, on failure in a
/// valid but unspecified state. Linking takes time linear in the total size
/// of the inputs.
mlir::OwningOpRef<mlir::ModuleOp> linkModules(mlir::MLIRContext *context,
                                              llvm::ArrayRef<LinkInput> inputs,
                                              const LinkOptions &options = {});

} // namespace tessark::om

#endif // TESSARK_OM_LINK_H
