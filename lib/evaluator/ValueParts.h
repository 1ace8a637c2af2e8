//===- ValueParts.h - What values build on first use ------------*- C++ -*-===//
//
// Private to the library. Values are immutable to their readers, but a
// concatenation flattens its text or its elements, and a path joins its
// steps and renders its text, on first use; these caches live here, each
// built once even when threads read a value together. Paths share the steps
// of the base path they extend and of their target (`ValueSharing`).
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_EVALUATOR_VALUEPARTS_H
#define TESSARK_OM_EVALUATOR_VALUEPARTS_H

#include "om/Evaluator/Values.h"
#include <mutex>

namespace tessark::om::evaluator::detail {

struct FlatText {
  std::string text;
  std::once_flag built;
};

struct FlatElements {
  std::vector<ValueNode *> elements;
  std::once_flag built;
};

/// Steps that a `ValueOwner` keeps (`ValueSharing::saveSteps`), which the
/// paths of that owner share.
class SavedSteps {
public:
  SavedSteps() = default;
  llvm::ArrayRef<PathStep> get() const { return steps; }

private:
  friend class ValueSharing;
  explicit SavedSteps(llvm::ArrayRef<PathStep> steps) : steps(steps) {}
  llvm::ArrayRef<PathStep> steps;
};

/// The instance steps of a path: the steps of a base path it extends, which
/// it shares, then steps of its own, which other paths may share; and the
/// path's text once rendered.
class PathSteps {
public:
  PathSteps(const BasePathValue *prefix, SavedSteps steps);
  /// All the steps; those of an extended base path are copied on first use.
  llvm::ArrayRef<PathStep> get() const;
  /// The number of all the steps.
  uint64_t size() const { return count; }
  /// The length of the text of all the steps: `module/instance` joined by
  /// ":".
  uint64_t getTextSize() const { return count ? bytes + count - 1 : 0; }
  /// Appends that text to `text`.
  void appendText(std::string &text) const;

  /// The text of the path value that owns these steps, built once by
  /// `build`.
  template <typename Fn> llvm::StringRef getText(Fn build) const {
    std::call_once(textBuilt, [&] { build(text); });
    return text;
  }

private:
  /// The chain of steps from the first base path to this one.
  llvm::SmallVector<const PathSteps *> getChain() const;

  const BasePathValue *prefix;
  llvm::ArrayRef<PathStep> own;
  /// The number of all the steps, and the bytes of their modules and
  /// instances with one "/" each.
  uint64_t count, bytes;
  mutable std::vector<PathStep> all;
  mutable std::once_flag joined;
  mutable std::string text;
  mutable std::once_flag textBuilt;
};

/// Makes paths that share steps with other values of their owner.
class ValueSharing {
public:
  /// Keeps `steps` in `owner`, for paths to share.
  static SavedSteps saveSteps(ValueOwner &owner, std::vector<PathStep> steps);
  /// The base path of the steps of `prefix`, which it shares, then `steps`,
  /// saved in `owner`.
  static BasePathValue *createBasePath(ValueOwner &owner, bool frozen,
                                       const BasePathValue *prefix,
                                       SavedSteps steps);
  /// The path of the steps of `prefix`, which it shares, then `steps`;
  /// `steps`, `module`, `ref` and `field` must be saved in `owner`.
  static PathValue *createPath(ValueOwner &owner, bool frozen,
                               std::optional<TargetKind> targetKind,
                               const BasePathValue *prefix, SavedSteps steps,
                               llvm::StringRef module, llvm::StringRef ref,
                               llvm::StringRef field);
  /// `text` saved in `owner`, for the paths it makes.
  static llvm::StringRef copy(ValueOwner &owner, llvm::StringRef text);
};

} // namespace tessark::om::evaluator::detail

#endif // TESSARK_OM_EVALUATOR_VALUEPARTS_H
