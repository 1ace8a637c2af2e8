//===- Diff.h - Differences between two evaluations -------------*- C++ -*-===//
//
// Compares two evaluated object graphs, each read from om-eval's JSON form,
// and names every difference by its object path (`Chip.cores[1].l1.size`).
//
// Objects compare by class name and then field by field; an object whose
// class changed is one change at its path. Lists are aligned by a longest
// common subsequence of equal elements; within a run of unmatched elements,
// removed and added elements of the same shape (objects of one class, lists,
// scalars) pair up in order and are compared in turn, then the others pair
// up in order, so one element inserted into a long list is one addition and
// one replaced by an object of another class is one change. Every pair of objects is compared once,
// so shared objects and cycles cost what their nodes cost.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_DIFF_H
#define TESSARK_OM_DIFF_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/Error.h"
#include "llvm/Support/raw_ostream.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessark::om::diff {

struct DiffNode;

/// An evaluated object graph read from om-eval's JSON form: objects
/// (`{"class", "fields"}`, shared through `$anchor`/`$ref`), lists and
/// scalars (everything else, compared as their compact JSON text).
class Evaluation {
public:
  struct Options {
    /// The deepest nesting of JSON arrays and objects accepted.
    unsigned maxDepth = 100000;
  };

  /// Reads `json`; `name` (a file name) starts the error messages.
  static llvm::Expected<std::unique_ptr<Evaluation>>
  read(llvm::StringRef json, llvm::StringRef name, const Options &options);
  static llvm::Expected<std::unique_ptr<Evaluation>>
  read(llvm::StringRef json, llvm::StringRef name) {
    return read(json, name, Options());
  }
  ~Evaluation();

  const DiffNode &getRoot() const;
  /// The name of the root in object paths: its class for an object.
  llvm::StringRef getRootName() const;

  struct Storage;

private:
  explicit Evaluation(std::unique_ptr<Storage> storage);
  std::unique_ptr<Storage> storage;
};

/// One difference. `oldValue` is null for an addition, `newValue` for a
/// removal; the path is in the new evaluation except for a removal.
struct Change {
  enum class Kind { Changed, Added, Removed };
  Kind kind;
  std::string path;
  const DiffNode *oldValue = nullptr;
  const DiffNode *newValue = nullptr;
};

llvm::StringRef stringifyChangeKind(Change::Kind kind);

struct DiffOptions {
  /// Lists whose alignment needs more edits than this beyond their common
  /// ends are aligned by position instead (pairing by shape still applies).
  unsigned maxEdits = 1000;
};

/// The differences from `oldEval` to `newEval`, in the order of the new
/// graph's fields and elements. Both must outlive the result.
std::vector<Change> diff(const Evaluation &oldEval, const Evaluation &newEval,
                         const DiffOptions &options = {});

struct TextWriterOptions {
  /// ANSI colours: yellow changes, green additions, red removals.
  bool color = false;
  /// Values longer than this (compact JSON) are cut, with their size.
  unsigned maxValueBytes = 80;
};

/// One line per change: `~ PATH: OLD -> NEW`, `+ PATH: NEW`, `- PATH: OLD`.
void writeText(llvm::raw_ostream &os, llvm::ArrayRef<Change> changes,
               const TextWriterOptions &options = {});

/// A JSON array of {"kind", "path", "old", "new"} with the values as the
/// short texts of `writeText` (for a page that lists the changes).
void writeSummaryJSON(llvm::raw_ostream &os, llvm::ArrayRef<Change> changes,
                      unsigned maxValueBytes = TextWriterOptions().maxValueBytes);

/// `value` alone in om-eval's JSON form, compact, with anchors of its own.
std::string toJSON(const DiffNode &value);

/// A JSON array of {"kind", "path", "old", "new"} with the values in
/// om-eval's JSON form; an object that occurs more than once in the document
/// is written once, with `$anchor`, and referenced by `$ref` after that.
void writeJSON(llvm::raw_ostream &os, llvm::ArrayRef<Change> changes,
               unsigned indent = 2);

} // namespace tessark::om::diff

#endif // TESSARK_OM_DIFF_H
