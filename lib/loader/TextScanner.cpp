//===- TextScanner.cpp - Top-level structure of module text ---------------===//

#include "TextScanner.h"

#include "llvm/ADT/StringExtras.h"

#include <array>
#include <cstring>
#include <utility>

using namespace tessark::om::loader;
using llvm::StringRef;

namespace {

class Scanner {
public:
  Scanner(StringRef text, TextLayout &layout, PositionSink lineStarts)
      : text(text), layout(layout), lineStarts(lineStarts) {}

  std::string scan();
  /// Hands the positions recorded since the last block to `lineStarts`.
  void flushPositions() {
    if (!pending.empty())
      lineStarts(std::exchange(pending, {}));
  }

private:
  bool atEnd() const { return pos >= text.size(); }
  char peek(size_t ahead = 0) const {
    return pos + ahead < text.size() ? text[pos + ahead] : '\0';
  }
  unsigned column() const { return pos - lineBegin + 1; }
  std::pair<unsigned, unsigned> here() const { return {line, column()}; }

  /// Consumes the newline at `pos`.
  void newline() {
    ++pos;
    ++line;
    lineBegin = pos;
  }
  /// Skips whitespace and `//` comments.
  void skipTrivia();
  /// At `/`: skips a `//` comment up to its line end; false when none starts
  /// here.
  bool skipLineComment();
  /// Whether `{-#`, which MLIR's lexer reads as the start of file metadata
  /// wherever a `{` could be, is at `pos`.
  bool atFileMetadata() const;
  /// At `"`: skips a string literal, which ends on its line.
  bool skipString();
  /// Whether `word` is at `pos`, followed by something other than an
  /// identifier character.
  bool atWord(StringRef word) const;
  /// Whether an operation begins at `pos`: a dotted or `module` bare name, or
  /// a generic operation's quoted name.
  bool atOperation() const;
  /// Skips what follows on this line and on the lines that brackets keep
  /// open, up to the end of the line where they are all closed.
  bool skipToLineEnd();
  /// At `open`: skips to after the matching closing bracket.
  bool skipBalanced(char open, char close);
  /// Skips an alias definition `#name = ...` or `!name = ...`.
  bool skipAlias();
  /// Scans the operations from `pos`, to the `}` that closes a `module`
  /// wrapper when `wrapped`, else to an alias definition or the end.
  std::string scanOperations(bool wrapped);
  void setOpsEnd() {
    layout.opsEnd = layout.suffixBegin = pos;
    layout.opsEndPosition = layout.suffixPosition = here();
  }
  /// Records the likely location of an operation on the line that begins at
  /// `pos`.
  void recordLineStart();
  /// Records the positions of the values named on this line from `pos`.
  void recordArguments();

  void recordPosition(Position position) {
    if (!lineStarts)
      return;
    if (pending.empty())
      pending.reserve(blockSize);
    pending.push_back(position);
    if (pending.size() == blockSize)
      flushPositions();
  }

  static constexpr size_t blockSize = size_t(1) << 14;
  StringRef text;
  TextLayout &layout;
  PositionSink lineStarts;
  std::vector<Position> pending;
  size_t pos = 0, lineBegin = 0;
  unsigned line = 1;
};

} // namespace

/// The characters the scan of an operation looks at.
static const std::array<bool, 256> specialChars = [] {
  std::array<bool, 256> special{};
  for (unsigned char c : llvm::StringRef("\"/()[]{}\n", 10))
    special[c] = true;
  special[0] = true;
  return special;
}();

static bool isIdentifierChar(char c) {
  return llvm::isAlnum(c) || c == '_' || c == '$' || c == '.' || c == '-';
}

void Scanner::skipTrivia() {
  while (!atEnd()) {
    char c = text[pos];
    if (c == '\n') {
      newline();
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++pos;
    } else if (c != '/' || !skipLineComment()) {
      return;
    }
  }
}

bool Scanner::skipLineComment() {
  if (peek(1) != '/')
    return false;
  // MLIR's lexer ends a comment at either line break character, `\r` alone
  // too (lines are still counted by `\n` only).
  size_t end = text.find_first_of("\n\r", pos);
  pos = end == StringRef::npos ? text.size() : end;
  return true;
}

bool Scanner::atFileMetadata() const {
  return peek() == '{' && peek(1) == '-' && peek(2) == '#';
}

bool Scanner::skipString() {
  for (++pos; !atEnd(); ++pos) {
    char c = text[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c == '\\' && pos + 1 < text.size() && text[pos + 1] != '\n')
      ++pos;
    else if (c == '\n' || c == '\0')
      return false;
  }
  return false;
}

bool Scanner::atWord(StringRef word) const {
  return text.substr(pos).starts_with(word) &&
         !isIdentifierChar(
             pos + word.size() < text.size() ? text[pos + word.size()] : ' ');
}

bool Scanner::atOperation() const {
  char c = peek();
  if (c == '"')
    return true;
  if (!llvm::isAlpha(c) && c != '_')
    return false;
  size_t end = pos;
  while (end < text.size() && isIdentifierChar(text[end]))
    ++end;
  StringRef name = text.slice(pos, end);
  return name.contains('.') || name == "module";
}

void Scanner::recordLineStart() {
  if (!lineStarts)
    return;
  const char *begin = text.data(), *end = begin + text.size();
  const char *p = begin + pos;
  while (p != end && (*p == ' ' || *p == '\t'))
    ++p;
  if (p == end)
    return;
  char c = *p;
  if (c == '\n' || c == '\r' || c == '/' || c == '}' || c == ')' || c == ']')
    return;
  // An operation's location is that of its name, after its results.
  if (c == '%') {
    while (p != end && *p != '=' && *p != '\n' && *p != '"')
      ++p;
    if (p == end || *p != '=')
      return;
    ++p;
    while (p != end && *p == ' ')
      ++p;
  }
  recordPosition({line, unsigned(p - (begin + lineBegin) + 1)});
}

void Scanner::recordArguments() {
  if (!lineStarts)
    return;
  // Block arguments take the location of their names.
  const char *begin = text.data() + lineBegin, *p = text.data() + pos;
  const char *end = text.data() + text.size();
  if (const void *newline = std::memchr(p, '\n', end - p))
    end = static_cast<const char *>(newline);
  while (const void *found = std::memchr(p, '%', end - p)) {
    p = static_cast<const char *>(found);
    recordPosition({line, unsigned(p - begin + 1)});
    ++p;
  }
}

bool Scanner::skipToLineEnd() {
  int depth = 0;
  while (!atEnd()) {
    char c = text[pos];
    switch (c) {
    case '"':
      if (!skipString())
        return false;
      continue;
    case '/':
      if (skipLineComment())
        continue;
      break;
    case '{':
      if (atFileMetadata())
        return false;
      [[fallthrough]];
    case '(':
    case '[':
      ++depth;
      break;
    case ')':
    case ']':
    case '}':
      if (--depth < 0)
        return false;
      break;
    case '\n':
      newline();
      if (depth == 0)
        return true;
      continue;
    case '\0':
      return false;
    }
    ++pos;
  }
  return depth == 0;
}

bool Scanner::skipBalanced(char open, char close) {
  int depth = 0;
  while (!atEnd()) {
    char c = text[pos];
    if (c == '"') {
      if (!skipString())
        return false;
      continue;
    }
    if (c == '\n') {
      newline();
      continue;
    }
    if (c == '/' && skipLineComment())
      continue;
    if (c == '\0' || atFileMetadata())
      return false;
    ++pos;
    if (c == open) {
      ++depth;
    } else if (c == close && --depth == 0) {
      return true;
    }
  }
  return false;
}

bool Scanner::skipAlias() {
  ++pos;
  size_t nameBegin = pos;
  while (!atEnd() && isIdentifierChar(text[pos]))
    ++pos;
  if (pos == nameBegin)
    return false;
  while (peek() == ' ' || peek() == '\t')
    ++pos;
  if (peek() != '=')
    return false;
  return skipToLineEnd();
}

std::string Scanner::scanOperations(bool wrapped) {
  while (true) {
    if (!atOperation())
      return peek() == '%' ? "a value defined at module level"
                           : "unexpected text between operations";
    layout.opStarts.push_back(pos);
    layout.opPositions.push_back(here());
    recordPosition(here());
    recordArguments();
    // The operation runs to the end of a line where its brackets are closed
    // and the next line begins another operation or ends the operations.
    int depth = 0;
    bool next = false;
    while (!next) {
      if (atEnd()) {
        if (wrapped || depth != 0)
          return "unterminated module";
        setOpsEnd();
        return "";
      }
      // Most characters mean nothing to the scan.
      {
        const char *p = text.data() + pos, *end = text.data() + text.size();
        while (p != end && !specialChars[static_cast<unsigned char>(*p)])
          ++p;
        pos = p - text.data();
      }
      if (atEnd())
        continue;
      char c = text[pos];
      switch (c) {
      case '"':
        if (!skipString())
          return "a string that does not end on its line";
        continue;
      case '/':
        if (skipLineComment())
          continue;
        break;
      case '{':
        if (atFileMetadata())
          return "file metadata";
        [[fallthrough]];
      case '(':
      case '[':
        ++depth;
        break;
      case ')':
      case ']':
      case '}':
        if (depth == 0) {
          if (c == '}' && wrapped) {
            setOpsEnd();
            return "";
          }
          return "unbalanced brackets";
        }
        --depth;
        break;
      case '\0':
        return "a null character";
      case '\n':
        newline();
        if (depth != 0) {
          recordLineStart();
          continue;
        }
        skipTrivia();
        if (atEnd())
          continue;
        if (atOperation()) {
          next = true;
          continue;
        }
        if (!wrapped && (peek() == '#' || peek() == '!')) {
          setOpsEnd();
          return "";
        }
        if (peek() == '%' || peek() == '^')
          return "a value or block at module level";
        // A continuation line of the operation.
        continue;
      }
      ++pos;
    }
  }
}

std::string Scanner::scan() {
  // Each chunk's parser would declare a resource handle of its own under a
  // name of its own (`r`, `r_1`, ...) where the serial parse has one. The
  // builtin dialect's handles are the only ones of the dialects here.
  if (text.contains("dense_resource"))
    return "resource handles";
  bool sawOperations = false;
  while (true) {
    skipTrivia();
    if (atEnd())
      break;
    char c = peek();
    if (c == '#' || c == '!') {
      if (!skipAlias())
        return "unexpected text at the top level";
      (sawOperations ? layout.suffixMatters : layout.prefixMatters) = true;
      continue;
    }
    if (atFileMetadata())
      return "file metadata";
    if (c == '%')
      return "a value defined at module level";
    if (sawOperations)
      return "operations after the module";
    if (atWord("module")) {
      layout.wrapperHead.first = pos;
      pos += 6;
      skipTrivia();
      if (peek() == '@') {
        ++pos;
        if (peek() == '"') {
          if (!skipString())
            return "module wrapper";
        } else {
          while (!atEnd() && isIdentifierChar(text[pos]))
            ++pos;
        }
        skipTrivia();
      }
      if (atWord("attributes")) {
        pos += 10;
        skipTrivia();
        if (peek() != '{' || !skipBalanced('{', '}'))
          return "module wrapper";
        skipTrivia();
      }
      if (peek() != '{')
        return "module wrapper";
      ++pos;
      layout.wrapperHead.second = pos;
      skipTrivia();
      if (peek() == '}')
        return "no operations";
      if (std::string why = scanOperations(/*wrapped=*/true); !why.empty())
        return why;
      layout.wrapperTail.first = pos;
      ++pos;
      while (peek() == ' ' || peek() == '\t')
        ++pos;
      if (text.substr(pos).starts_with("loc(") && !skipBalanced('(', ')'))
        return "module wrapper";
      layout.wrapperTail.second = layout.suffixBegin = pos;
      layout.suffixPosition = here();
      sawOperations = true;
      continue;
    }
    if (text.substr(pos).starts_with("\"builtin.module\"()")) {
      // The generic form: its region's operations, then `})` and the rest of
      // the module's own line.
      layout.wrapperHead.first = pos;
      pos += 18;
      skipTrivia();
      if (peek() != '(')
        return "module wrapper";
      ++pos;
      skipTrivia();
      if (peek() != '{')
        return "module wrapper";
      ++pos;
      layout.wrapperHead.second = pos;
      skipTrivia();
      if (peek() == '}')
        return "no operations";
      if (std::string why = scanOperations(/*wrapped=*/true); !why.empty())
        return why;
      layout.wrapperTail.first = pos;
      ++pos;
      if (peek() != ')')
        return "module wrapper";
      ++pos;
      if (!skipToLineEnd())
        return "module wrapper";
      layout.wrapperTail.second = layout.suffixBegin = pos;
      layout.suffixPosition = here();
      sawOperations = true;
      continue;
    }
    if (atOperation()) {
      if (std::string why = scanOperations(/*wrapped=*/false); !why.empty())
        return why;
      sawOperations = true;
      continue;
    }
    return "unexpected text at the top level";
  }
  if (layout.opStarts.size() < 2)
    return "fewer than two operations";
  return "";
}

std::string tessark::om::loader::scanText(StringRef text, TextLayout &layout,
                                          PositionSink lineStarts) {
  layout = TextLayout();
  layout.textSize = text.size();
  Scanner scanner(text, layout, lineStarts);
  std::string why = scanner.scan();
  if (lineStarts)
    scanner.flushPositions();
  return why;
}
