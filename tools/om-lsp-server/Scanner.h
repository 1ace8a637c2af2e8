//===- Scanner.h - Field names and completion points in text ----*- C++ -*-===//
//
// A small scanner over the text of one operation, for what MLIR's parser
// state does not record: where the field names of a class header or of an
// `om.object.field` are. It only runs over text the parser accepted, so it
// can be simple; it skips strings, comments and nested brackets.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_LSP_SCANNER_H
#define TESSARK_OM_LSP_SCANNER_H

#include "Document.h"
#include "mlir/Support/LLVM.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/SMLoc.h"
#include <optional>
#include <string>
#include <vector>

namespace tessark::omlsp {

class Scanner {
public:
  explicit Scanner(llvm::StringRef text) : text(text) {}

  /// The ranges of the field names in a class header that starts here (after
  /// the operation name): `[visibility] @Name(params) [-> (name: type, ...)]`.
  mlir::LogicalResult classHeaderFields(std::vector<llvm::SMRange> &names) {
    if (std::optional<llvm::SMRange> word = peekKeyword())
      if (llvm::is_contained({"public", "private", "nested"}, str(*word)))
        keyword();
    if (!consume("@") || !(string() || keyword()) || !consume("("))
      return mlir::failure();
    skipUntil(")");
    if (!consume(")"))
      return mlir::failure();
    if (!consume("->"))
      return mlir::success();
    if (!consume("("))
      return mlir::failure();
    if (consume(")"))
      return mlir::success();
    while (true) {
      std::optional<llvm::SMRange> name = string();
      if (!name)
        name = keyword();
      if (!name || !consume(":"))
        return mlir::failure();
      names.push_back(*name);
      skipUntil(",)");
      if (consume(","))
        continue;
      return mlir::success(consume(")"));
    }
  }

  /// The ranges of the strings of `fieldNames = [...]` and of the keys of
  /// `fieldTypes = {...}` in a generic operation's properties.
  void genericFieldNames(std::vector<llvm::SMRange> &names,
                         std::vector<llvm::SMRange> &keys) {
    size_t start = pos;
    if (find("fieldNames") && consume("=") && consume("[") && !consume("]")) {
      while (std::optional<llvm::SMRange> name = string()) {
        names.push_back(*name);
        if (!consume(","))
          break;
      }
    }
    pos = start;
    if (find("fieldTypes") && consume("=") && consume("{") && !consume("}")) {
      while (true) {
        std::optional<llvm::SMRange> key = string();
        if (!key)
          key = keyword();
        if (!key || !consume("="))
          break;
        keys.push_back(*key);
        skipUntil(",}");
        if (!consume(","))
          break;
      }
    }
  }

  /// The range of the field name string of `%x["name"]`.
  std::optional<llvm::SMRange> fieldReadName() {
    size_t bracket = text.find('[', pos);
    if (bracket == llvm::StringRef::npos)
      return std::nullopt;
    pos = bracket + 1;
    return string();
  }

  /// The range of the first string.
  std::optional<llvm::SMRange> firstString() {
    size_t quote = text.find('"', pos);
    if (quote == llvm::StringRef::npos)
      return std::nullopt;
    pos = quote;
    return string();
  }

  /// The value of a keyword or of a quoted string with MLIR's escapes.
  static std::optional<std::string> unquote(llvm::StringRef token) {
    if (!token.consume_front("\""))
      return token.str();
    if (!token.consume_back("\""))
      return std::nullopt;
    std::string value;
    for (size_t i = 0; i < token.size(); ++i) {
      char c = token[i];
      if (c != '\\') {
        value += c;
        continue;
      }
      if (++i == token.size())
        return std::nullopt;
      char next = token[i];
      if (next == 'n')
        value += '\n';
      else if (next == 't')
        value += '\t';
      else if (next == '"' || next == '\\')
        value += next;
      else if (i + 1 < token.size() && llvm::isHexDigit(next) &&
               llvm::isHexDigit(token[i + 1])) {
        value += char(llvm::hexFromNibbles(next, token[i + 1]));
        ++i;
      } else
        return std::nullopt;
    }
    return value;
  }

  /// What completion offers after `line`, the text of the current line
  /// before the cursor.
  static CompletionContext completionContext(llvm::StringRef line) {
    if (!fieldReadOperand(line).empty()) {
      llvm::StringRef rest = line.substr(line.rfind("om.object.field"));
      size_t bracket = rest.find('[');
      if (bracket != llvm::StringRef::npos) {
        llvm::StringRef inside = rest.drop_front(bracket + 1);
        if (inside.empty() ||
            (inside.starts_with("\"") && !inside.drop_front().contains('"')))
          return CompletionContext::FieldName;
      }
    }
    llvm::StringRef head = line.rtrim(identifierChars);
    if (head.consume_back("@")) {
      if (head.ends_with("!om.class.type<"))
        return CompletionContext::ClassName;
      head = head.rtrim();
      if (endsWithWord(head, "om.object") ||
          endsWithWord(head, "om.elaborated_object"))
        return CompletionContext::ClassName;
      // `%x @` after a base path creation, or `KIND %x @` after a path one.
      llvm::StringRef value = head.rtrim(identifierChars);
      if (!value.consume_back("%"))
        return CompletionContext::None;
      value = value.rtrim();
      if (endsWithWord(value, "om.basepath_create"))
        return CompletionContext::HierPathName;
      llvm::StringRef kind = value.rtrim(identifierChars);
      if (kind.size() != value.size() &&
          endsWithWord(kind.rtrim(), "om.path_create"))
        return CompletionContext::HierPathName;
      return CompletionContext::None;
    }
    if (head.size() == head.rtrim().size())
      return CompletionContext::None;
    head = head.rtrim();
    if (endsWithWord(head, "om.path_create") ||
        endsWithWord(head, "om.frozenpath_create"))
      return CompletionContext::TargetKind;
    return CompletionContext::None;
  }

  /// The operand `%x` of the last `om.object.field %x` in `line`, or empty.
  static llvm::StringRef fieldReadOperand(llvm::StringRef line) {
    size_t at = line.rfind("om.object.field");
    if (at == llvm::StringRef::npos)
      return "";
    llvm::StringRef rest = line.drop_front(at + 15).ltrim();
    if (!rest.starts_with("%"))
      return "";
    size_t end = rest.find_first_not_of(identifierChars, 1);
    return rest.take_front(end);
  }

private:
  static constexpr const char *identifierChars =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$.";

  static bool endsWithWord(llvm::StringRef text, llvm::StringRef word) {
    if (!text.ends_with(word))
      return false;
    text = text.drop_back(word.size());
    return text.empty() || !(llvm::isAlnum(text.back()) || text.back() == '_' ||
                             text.back() == '.');
  }

  llvm::SMRange range(size_t from, size_t to) const {
    return llvm::SMRange(llvm::SMLoc::getFromPointer(text.data() + from),
                         llvm::SMLoc::getFromPointer(text.data() + to));
  }
  llvm::StringRef str(llvm::SMRange r) const {
    return llvm::StringRef(r.Start.getPointer(),
                           r.End.getPointer() - r.Start.getPointer());
  }

  void skipSpace() {
    while (pos < text.size()) {
      if (llvm::isSpace(text[pos])) {
        ++pos;
      } else if (text.substr(pos).starts_with("//")) {
        size_t end = text.find('\n', pos);
        pos = end == llvm::StringRef::npos ? text.size() : end;
      } else {
        break;
      }
    }
  }

  bool consume(llvm::StringRef token) {
    skipSpace();
    if (!text.substr(pos).starts_with(token))
      return false;
    pos += token.size();
    return true;
  }

  /// Moves past the next occurrence of the word `word`.
  bool find(llvm::StringRef word) {
    size_t at = text.find(word, pos);
    if (at == llvm::StringRef::npos)
      return false;
    pos = at + word.size();
    return true;
  }

  std::optional<llvm::SMRange> string() {
    skipSpace();
    if (pos >= text.size() || text[pos] != '"')
      return std::nullopt;
    size_t end = pos + 1;
    while (end < text.size() && text[end] != '"' && text[end] != '\n')
      end += text[end] == '\\' ? 2 : 1;
    if (end >= text.size() || text[end] != '"')
      return std::nullopt;
    llvm::SMRange result = range(pos, end + 1);
    pos = end + 1;
    return result;
  }

  std::optional<llvm::SMRange> peekKeyword() {
    skipSpace();
    if (pos >= text.size() || !(llvm::isAlpha(text[pos]) || text[pos] == '_'))
      return std::nullopt;
    size_t end = text.find_first_not_of(identifierChars, pos);
    if (end == llvm::StringRef::npos)
      end = text.size();
    return range(pos, end);
  }

  std::optional<llvm::SMRange> keyword() {
    std::optional<llvm::SMRange> word = peekKeyword();
    if (word)
      pos = word->End.getPointer() - text.data();
    return word;
  }

  /// Skips to the next of `delimiters` outside brackets and strings.
  void skipUntil(llvm::StringRef delimiters) {
    int depth = 0;
    while (pos < text.size()) {
      char c = text[pos];
      if (depth == 0 && delimiters.contains(c))
        return;
      if (c == '"') {
        if (!string())
          ++pos;
        continue;
      }
      if (c == '-' && pos + 1 < text.size() && text[pos + 1] == '>') {
        pos += 2;
        continue;
      }
      if (llvm::StringRef("([{<").contains(c))
        ++depth;
      else if (llvm::StringRef(")]}>").contains(c) && --depth < 0)
        return;
      ++pos;
    }
  }

  llvm::StringRef text;
  size_t pos = 0;
};

} // namespace tessark::omlsp

#endif // TESSARK_OM_LSP_SCANNER_H
