//===- TextScanner.h - Top-level structure of module text -------*- C++ -*-===//
//
// Finds where the top-level operations of a module's text begin, knowing
// strings, comments, brackets, alias definitions and the `module` wrapper,
// as MLIR's lexer reads them. Anything it does not fully understand, or that
// a parse in parts would read otherwise (file metadata, resource handles),
// makes the scan fail, so that the caller parses the text as a whole.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_LIB_LOADER_TEXTSCANNER_H
#define TESSARK_LIB_LOADER_TEXTSCANNER_H

#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/StringRef.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tessark::om::loader {

struct TextLayout {
  /// The offsets at which top-level operations begin, in order; each runs to
  /// the next one, the last to `opsEnd`.
  std::vector<size_t> opStarts;
  size_t opsEnd = 0;
  /// The line and column (1-based) of each operation's start and of
  /// `opsEnd`.
  std::vector<std::pair<unsigned, unsigned>> opPositions;
  std::pair<unsigned, unsigned> opsEndPosition;
  /// Where the text after the operations and the wrapper begins, and where
  /// the text ends.
  size_t suffixBegin = 0, textSize = 0;
  std::pair<unsigned, unsigned> suffixPosition;
  /// Spans of the `module ... {` wrapper's head and of its closing
  /// `} loc(...)`, empty without a wrapper.
  std::pair<size_t, size_t> wrapperHead{0, 0}, wrapperTail{0, 0};
  /// Whether the text outside the operations holds more than whitespace,
  /// comments and the wrapper (alias definitions).
  bool prefixMatters = false, suffixMatters = false;
};

using Position = std::pair<unsigned, unsigned>;

/// Receives the positions that a scan records, a block at a time and in the
/// order of the text, while the scan goes on.
using PositionSink = llvm::function_ref<void(std::vector<Position> block)>;

/// Scans `text`; returns an empty string on success, or why the text cannot
/// be split. When given, `lineStarts` receives the line and column (1-based)
/// of the first character of each line that begins inside the operations and
/// of each value named on an operation's first line, positions that
/// operations, block arguments and their locations are likely to have.
std::string scanText(llvm::StringRef text, TextLayout &layout,
                     PositionSink lineStarts = nullptr);

} // namespace tessark::om::loader

#endif // TESSARK_LIB_LOADER_TEXTSCANNER_H
