//===- JSONWriter.cpp - Evaluated values as JSON --------------------------===//
//
// The writer walks the value graph on an explicit stack and streams its text,
// so neither the depth of the graph nor its size costs machine stack or a
// document in memory. The output stays proportional to the content at any
// shape: indentation stops growing past a fixed depth, and an object reached
// more than once is written once with an anchor and referred to by it later.
// A first walk finds those objects. Everything goes through a
// `BoundedOStream`, and the walk stops as soon as it is past its limit.
// With threads, the first walk also cuts a large document where no object
// is reached twice into parts, which the threads write into memory and the
// calling thread passes on in order, a few parts ahead at most.
//
// Output is a few instructions per byte: text is assembled in a buffer of the
// writer's own and passed on in large blocks; a string is scanned eight bytes
// at a time and its plain runs are copied whole, so only the bytes to escape
// and the non-ASCII ones are looked at one by one; a newline and its
// indentation are one copy from a prepared run of spaces; integers of up to
// 64 bits are converted without `APInt`. Any value may hold invalid UTF-8
// (string attributes and symbol names may, and so may values a client
// builds), which must not reach the output: the scan checks every non-ASCII
// sequence it meets and writes a string with an invalid one as
// `llvm::json::fixUTF8` repairs it, so ASCII text costs nothing for the check.
//
//===----------------------------------------------------------------------===//

#include "om/Evaluator/Writers.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Support/Compiler.h"
#include "llvm/Support/JSON.h"
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

using namespace tessark::om;
using namespace tessark::om::evaluator;
using llvm::cast;
using llvm::dyn_cast;
using llvm::isa;
using llvm::StringRef;

/// Nesting levels past this one keep its indentation.
static constexpr size_t kMaxIndentLevels = 32;
/// The writer's own buffer, passed on whenever it is full.
static constexpr size_t kBufferBytes = 32 * 1024;
/// The longest newline-and-indentation written in one copy.
static constexpr size_t kMaxIndentRun = 1024;

//===----------------------------------------------------------------------===//
// Strings
//===----------------------------------------------------------------------===//

/// How each byte is written inside a JSON string: 0 as it is, the character
/// after the backslash of its escape, or `kLead` for a byte of a non-ASCII
/// sequence, which is checked first. The escapes are those of `llvm::json`.
static constexpr char kLead = 1;
static constexpr struct EscapeTable {
  char entry[256] = {};
  constexpr EscapeTable() {
    for (unsigned c = 0; c < 0x20; ++c)
      entry[c] = 'u';
    entry[unsigned('\t')] = 't';
    entry[unsigned('\n')] = 'n';
    entry[unsigned('\r')] = 'r';
    entry[unsigned('"')] = '"';
    entry[unsigned('\\')] = '\\';
    for (unsigned c = 0x80; c < 0x100; ++c)
      entry[c] = kLead;
  }
  char operator[](unsigned char c) const { return entry[c]; }
} kEscape;

/// Whether any of the eight bytes of `word` is below 0x20, '"', '\\' or not
/// ASCII. Subtracting may borrow into a higher byte only from a byte that is
/// itself flagged, so the answer is exact.
static bool needsCare(uint64_t word) {
  constexpr uint64_t ones = 0x0101010101010101, highs = ones * 0x80;
  uint64_t control = word - ones * 0x20;
  uint64_t quote = (word ^ (ones * '"')) - ones;
  uint64_t backslash = (word ^ (ones * '\\')) - ones;
  return (word | control | quote | backslash) & highs;
}

static uint64_t load64(const char *p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof(word));
  return word;
}

/// The length of the well-formed UTF-8 sequence of two to four bytes that
/// starts at `p`, or 0 when there is none (the sequences that
/// `llvm::json::isUTF8` accepts).
static unsigned sequenceLength(const unsigned char *p,
                               const unsigned char *end) {
  auto in = [](unsigned char c, unsigned char lo, unsigned char hi) {
    return c >= lo && c <= hi;
  };
  size_t left = end - p;
  unsigned char c = p[0];
  if (in(c, 0xC2, 0xDF))
    return left >= 2 && in(p[1], 0x80, 0xBF) ? 2 : 0;
  if (in(c, 0xE0, 0xEF)) {
    unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    return left >= 3 && in(p[1], lo, hi) && in(p[2], 0x80, 0xBF) ? 3 : 0;
  }
  if (in(c, 0xF0, 0xF4)) {
    unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    return left >= 4 && in(p[1], lo, hi) && in(p[2], 0x80, 0xBF) &&
                   in(p[3], 0x80, 0xBF)
               ? 4
               : 0;
  }
  return 0;
}

/// The end of the run from `p` that is written as it is: printable ASCII but
/// '"' and '\\', and well-formed UTF-8 sequences. `begin` is the start of
/// the string, all of it up to `p` plain.
static const char *plainRun(const char *begin, const char *p, const char *end) {
  while (p != end) {
    if (end - p >= 8) {
      if (!needsCare(load64(p))) {
        p += 8;
        continue;
      }
    } else if (end - begin >= 8 && !needsCare(load64(end - 8))) {
      // The last word overlaps bytes known to be plain.
      return end;
    }
    char escape = kEscape[static_cast<unsigned char>(*p)];
    if (!escape) {
      ++p;
      continue;
    }
    if (escape != kLead)
      return p;
    unsigned length =
        sequenceLength(reinterpret_cast<const unsigned char *>(p),
                       reinterpret_cast<const unsigned char *>(end));
    if (!length)
      return p;
    p += length;
  }
  return p;
}

//===----------------------------------------------------------------------===//
// JSONText
//===----------------------------------------------------------------------===//

namespace {

/// Streams JSON text in the layout of `llvm::json::OStream` (a value per
/// line, `"key": value`; one line without spaces when `indent` is 0) with
/// indentation capped at `kMaxIndentLevels`. Text collects in a buffer that
/// is passed on to `os` when full and by `flush`; `tell` and `exceeded`
/// count what is in it.
class JSONText {
public:
  JSONText(BoundedOStream &os, unsigned indent);
  ~JSONText() { flush(); }

  void objectBegin() { open('{'); }
  void objectEnd() { close('}'); }
  void arrayBegin() { open('['); }
  void arrayEnd() { close(']'); }
  /// Starts the next value of the array that is open.
  void element() { next(); }
  /// Starts the value of key `name` in the object that is open.
  void key(StringRef name) {
    next();
    string(name);
    if (indent)
      append(": ", 2);
    else
      put(':');
  }
  void string(StringRef text) {
    put('"');
    if (!text.empty())
      escaped(text.data(), text.data() + text.size());
    put('"');
  }
  void raw(StringRef text) { append(text.data(), text.size()); }
  /// Writes a decimal integer of up to 128 bits.
  void integer(unsigned __int128 magnitude, bool negative);

  /// Continues inside open arrays and objects: per level, whether it has a
  /// value yet.
  void resume(llvm::ArrayRef<uint8_t> open) {
    levels.assign(open.begin(), open.end());
  }

  /// The bytes written, those still in the buffer included.
  uint64_t tell() const { return passed + (cur - buffer.get()); }
  bool exceeded() const { return tell() > os.getLimit(); }
  /// Passes the buffer on.
  void flush();

private:
  void escaped(const char *begin, const char *end);
  void open(char bracket) {
    put(bracket);
    levels.push_back(false);
  }
  void close(char bracket) {
    bool any = levels.back();
    levels.pop_back();
    if (any)
      newline(/*comma=*/false);
    put(bracket);
  }
  void next() {
    if (levels.empty())
      return;
    bool comma = levels.back();
    levels.back() = true;
    newline(comma);
  }
  /// Writes a comma when asked, then the newline and indentation of the
  /// current level.
  void newline(bool comma);

  void append(const char *data, size_t size) {
    if (LLVM_LIKELY(size <= size_t(end - cur))) {
      std::memcpy(cur, data, size);
      cur += size;
      return;
    }
    appendSlow(data, size);
  }
  void appendSlow(const char *data, size_t size);
  void put(char c) {
    if (LLVM_UNLIKELY(cur == end))
      flush();
    *cur++ = c;
  }
  /// Makes room for `size` bytes, at most `kBufferBytes`.
  void reserve(size_t size) {
    if (LLVM_UNLIKELY(size_t(end - cur) < size))
      flush();
  }

  BoundedOStream &os;
  unsigned indent;
  std::unique_ptr<char[]> buffer;
  char *cur, *end;
  /// The bytes `os` has received.
  uint64_t passed;
  /// ",\n" and the spaces of `kMaxIndentLevels` levels, at most
  /// `kMaxIndentRun` of them.
  std::string indentRun;
  /// Per open array or object, whether it has a value yet.
  llvm::SmallVector<uint8_t, kMaxIndentLevels> levels;
};

} // namespace

JSONText::JSONText(BoundedOStream &os, unsigned indent)
    : os(os), indent(indent), buffer(new char[kBufferBytes]), cur(buffer.get()),
      end(buffer.get() + kBufferBytes), passed(os.tell()) {
  if (indent)
    indentRun =
        ",\n" +
        std::string(std::min<uint64_t>(kMaxIndentLevels * uint64_t(indent),
                                       kMaxIndentRun),
                    ' ');
}

void JSONText::flush() {
  if (cur == buffer.get())
    return;
  os.write(buffer.get(), cur - buffer.get());
  passed += cur - buffer.get();
  cur = buffer.get();
}

void JSONText::appendSlow(const char *data, size_t size) {
  flush();
  if (size >= kBufferBytes) {
    os.write(data, size);
    passed += size;
    return;
  }
  std::memcpy(cur, data, size);
  cur += size;
}

void JSONText::newline(bool comma) {
  if (!indent) {
    if (comma)
      put(',');
    return;
  }
  uint64_t width = std::min<uint64_t>(levels.size(), kMaxIndentLevels) * indent;
  size_t skip = comma ? 0 : 1;
  size_t head = std::min<uint64_t>(width, indentRun.size() - 2);
  append(indentRun.data() + skip, 2 - skip + head);
  for (width -= head; width;) {
    size_t part = std::min<uint64_t>(width, indentRun.size() - 2);
    append(indentRun.data() + 2, part);
    width -= part;
  }
}

/// Writes the escaped text of [begin, end), which is not empty: plain runs
/// whole, escapes as `llvm::json` writes them. From an invalid UTF-8
/// sequence on it writes the text as `llvm::json::fixUTF8` repairs it, which
/// leaves the valid text before it as it is.
void JSONText::escaped(const char *begin, const char *end) {
  static constexpr char hex[] = "0123456789abcdef";
  const char *p = begin;
  // Short text, the most common, is copied as it is scanned.
  if (end - begin < 8 && size_t(this->end - cur) >= size_t(end - begin)) {
    while (p != end && !kEscape[static_cast<unsigned char>(*p)])
      *cur++ = *p++;
    if (p == end)
      return;
  }
  while (true) {
    const char *run = p;
    p = plainRun(begin, p, end);
    append(run, p - run);
    if (p == end)
      return;
    unsigned char c = *p;
    char escape = kEscape[c];
    if (escape == kLead) {
      std::string fixed = llvm::json::fixUTF8(StringRef(p, end - p));
      escaped(fixed.data(), fixed.data() + fixed.size());
      return;
    }
    reserve(6);
    *cur++ = '\\';
    *cur++ = escape;
    if (escape == 'u') {
      *cur++ = '0';
      *cur++ = '0';
      *cur++ = hex[c >> 4];
      *cur++ = hex[c & 15];
    }
    ++p;
  }
}

void JSONText::integer(unsigned __int128 magnitude, bool negative) {
  char digits[48];
  char *first = std::end(digits);
  // Dividing in 64 bits is much cheaper, and most integers fit.
  for (; magnitude >> 64; magnitude /= 10)
    *--first = char('0' + unsigned(magnitude % 10));
  uint64_t low = uint64_t(magnitude);
  do {
    *--first = char('0' + low % 10);
    low /= 10;
  } while (low);
  if (negative)
    *--first = '-';
  append(first, std::end(digits) - first);
}

namespace {

/// An open list (walked by its cursor) or object (by field index). `next`
/// is the index of the next field, or the number of elements taken.
struct Frame {
  const ValueNode *container;
  size_t next = 0;
  std::optional<ListCursor> cursor;
};

class JSONWriter {
public:
  JSONWriter(BoundedOStream &os, const JSONWriterOptions &options)
      : os(os), out(os, options.indent), options(options) {}

  llvm::Error write(const ValueNode &root);

private:
  /// Where a part of the text starts: the walk's stack once it has taken
  /// value number `index` (counting from 1, null fields not counted).
  struct Cut {
    std::vector<Frame> stack;
    const ValueNode *value;
    uint64_t index;
  };

  llvm::Error findShared(const ValueNode &root);
  /// Takes a cut at the walk's current value when one is due.
  void maybeCut(const std::vector<Frame> &work, const ValueNode *value);
  /// Writes the text from `from` (the start with null) up to the value
  /// numbered `end`, or to the end.
  llvm::Error writePart(const Cut *from, uint64_t end);
  llvm::Error writeInParts();
  llvm::Error writeValue(const ValueNode *value);
  void writeInteger(const IntegerValue *integer);
  void writeAnchor(StringRef prefix, unsigned anchor);

  BoundedOStream &os;
  JSONText out;
  const JSONWriterOptions &options;
  std::vector<Frame> stack;
  /// The objects reached more than once, with their anchor number once
  /// written (0 before).
  llvm::DenseMap<const ObjectValue *, unsigned> shared;
  unsigned anchors = 0;
  /// The values `findShared` visited.
  uint64_t visited = 0;
  const ValueNode *rootValue = nullptr;
  const ValueNode &root() const { return *rootValue; }
  /// With threads, where the parts of the text start, and the distance in
  /// values between cuts.
  std::vector<Cut> cuts;
  uint64_t cutEvery = 0;
  /// The text of each wide integer written, so that an integer held in many
  /// places is converted once.
  llvm::DenseMap<const IntegerValue *, std::string> wideIntegers;
};

} // namespace

/// With threads, a cut every so many values at first; when there are more
/// than `kMaxCutsPerThread` per thread, every other one goes and the
/// distance doubles. A cut deeper than `kMaxCutDepth` is not taken, which
/// bounds the memory the cuts hold.
static constexpr uint64_t kFirstCutEvery = 1024;
static constexpr size_t kMaxCutsPerThread = 16;
static constexpr size_t kMaxCutDepth = 4096;
/// Documents with fewer cuts than this many per thread are written by the
/// calling thread alone.
static constexpr size_t kMinCutsPerThread = 4;
/// A part whose text grows past this is written again in its place.
static constexpr uint64_t kMaxPartBytes = 1 << 20;

void JSONWriter::maybeCut(const std::vector<Frame> &work,
                          const ValueNode *value) {
  // Anchors are numbered in the order of one walk.
  if (!shared.empty()) {
    cuts.clear();
    cutEvery = 0;
    return;
  }
  if (work.size() > kMaxCutDepth)
    return;
  if (cuts.size() == kMaxCutsPerThread * options.threads) {
    size_t kept = 0;
    for (size_t i = 1; i < cuts.size(); i += 2)
      cuts[kept++] = std::move(cuts[i]);
    cuts.resize(kept);
    cutEvery *= 2;
    if (visited % cutEvery)
      return;
  }
  cuts.push_back({work, value, visited});
}

/// Marks the objects that the writer will reach more than once. The walk
/// enters each object once but each list wherever it is held, as the writer
/// does; it stops when it has visited more values than the output may have
/// bytes, since each visited value is written.
llvm::Error JSONWriter::findShared(const ValueNode &root) {
  llvm::DenseSet<const ObjectValue *> seen;
  std::vector<Frame> work;
  visited = 0;
  cutEvery = options.threads > 1 ? kFirstCutEvery : 0;
  auto enter = [&](const ValueNode *value) {
    if (auto *list = dyn_cast<ListValue>(value)) {
      work.push_back({list, 0, ListCursor(*list)});
      return;
    }
    auto *object = dyn_cast<ObjectValue>(value);
    if (!object)
      return;
    if (seen.insert(object).second)
      work.push_back({object});
    else
      shared.try_emplace(object, 0);
  };
  enter(&root);
  while (!work.empty()) {
    Frame &frame = work.back();
    const ValueNode *next = nullptr;
    if (frame.cursor) {
      next = frame.cursor->next();
      frame.next += next != nullptr;
    } else {
      auto *object = cast<ObjectValue>(frame.container);
      while (!next && frame.next < object->getNumFields())
        next = object->getFields()[frame.next++];
    }
    if (!next) {
      work.pop_back();
      continue;
    }
    if (++visited > options.maxOutputBytes)
      return makeOutputLimitError(options.maxOutputBytes);
    if (cutEvery && visited % cutEvery == 0)
      maybeCut(work, next);
    enter(next);
  }
  return llvm::Error::success();
}

/// Integers wider than this are converted once however often they are held.
static constexpr unsigned kCachedIntegerBits = 256;

/// The decimal text of `value`, which does not fit in 64 bits, by division
/// into 19-digit parts (`APInt::toString` divides once per digit).
static void appendWideDecimal(const llvm::APSInt &value,
                              llvm::SmallVectorImpl<char> &text) {
  constexpr uint64_t kPart = 10000000000000000000ull; // 10^19
  bool negative = value.isNegative();
  llvm::APInt magnitude = negative ? -static_cast<const llvm::APInt &>(value)
                                   : static_cast<const llvm::APInt &>(value);
  llvm::SmallVector<uint64_t, 4> parts;
  while (magnitude.getActiveBits() > 64) {
    uint64_t part;
    llvm::APInt::udivrem(magnitude, kPart, magnitude, part);
    parts.push_back(part);
  }
  char digits[24];
  auto write = [&](uint64_t number, size_t minDigits) {
    char *first = std::end(digits);
    do {
      *--first = char('0' + number % 10);
      number /= 10;
    } while (number || size_t(std::end(digits) - first) < minDigits);
    text.append(first, std::end(digits));
  };
  if (negative)
    text.push_back('-');
  write(magnitude.getZExtValue(), 1);
  for (uint64_t part : llvm::reverse(parts))
    write(part, 19);
}

void JSONWriter::writeInteger(const IntegerValue *integer) {
  unsigned width = integer->getBitWidth();
  // A zero-bit integer has no sign bit to ask for.
  if (width == 0) {
    out.raw("0");
    return;
  }
  if (width <= IntegerValue::kInlineBits) {
    using Bits = unsigned __int128;
    llvm::ArrayRef<uint64_t> words = integer->getWords();
    Bits bits = words[0];
    if (width > 64)
      bits |= Bits(words[1]) << 64;
    bool negative = integer->isNegative();
    if (negative && width < 128)
      bits |= ~Bits(0) << width;
    out.integer(negative ? Bits(0) - bits : bits, negative);
    return;
  }
  llvm::APSInt value = integer->getValue();
  if (value.isSigned() ? value.isSignedIntN(64) : value.isIntN(64)) {
    if (!value.isSigned()) {
      out.integer(value.getZExtValue(), /*negative=*/false);
      return;
    }
    int64_t signedValue = value.getSExtValue();
    uint64_t magnitude =
        signedValue < 0 ? 0 - uint64_t(signedValue) : uint64_t(signedValue);
    out.integer(magnitude, signedValue < 0);
    return;
  }
  if (value.getBitWidth() <= kCachedIntegerBits) {
    llvm::SmallString<80> text;
    appendWideDecimal(value, text);
    out.raw(text);
    return;
  }
  auto [it, inserted] = wideIntegers.try_emplace(integer);
  if (inserted) {
    llvm::SmallString<0> text;
    appendWideDecimal(value, text);
    it->second = std::string(text);
  }
  out.raw(it->second);
}

/// Writes the string `"<prefix><anchor>"`.
void JSONWriter::writeAnchor(StringRef prefix, unsigned anchor) {
  out.raw("\"");
  out.raw(prefix);
  out.integer(anchor, /*negative=*/false);
  out.raw("\"");
}

llvm::Error JSONWriter::writeValue(const ValueNode *value) {
  switch (value->getKind()) {
  case ValueNode::Kind::Unknown:
    out.raw("null");
    return llvm::Error::success();
  case ValueNode::Kind::Integer: {
    auto *integer = cast<IntegerValue>(value);
    if (integer->isBool()) {
      out.raw(integer->getBool() ? "true" : "false");
      return llvm::Error::success();
    }
    writeInteger(integer);
    return llvm::Error::success();
  }
  case ValueNode::Kind::String: {
    out.string(cast<StringValue>(value)->getValue());
    return llvm::Error::success();
  }
  case ValueNode::Kind::BasePath:
    out.objectBegin();
    out.key("basepath");
    out.string(cast<BasePathValue>(value)->getText());
    out.objectEnd();
    return llvm::Error::success();
  case ValueNode::Kind::Path: {
    auto *path = cast<PathValue>(value);
    out.objectBegin();
    out.key("kind");
    if (std::optional<TargetKind> kind = path->getTargetKind())
      out.string(stringifyTargetKind(*kind));
    else
      out.raw("null");
    out.key("path");
    out.string(path->getText());
    out.objectEnd();
    return llvm::Error::success();
  }
  case ValueNode::Kind::Reference: {
    auto *ref = cast<ReferenceValue>(value);
    out.objectBegin();
    out.key("module");
    out.string(ref->getModule());
    out.key("name");
    out.string(ref->getName());
    out.objectEnd();
    return llvm::Error::success();
  }
  case ValueNode::Kind::SymbolRef:
    out.objectBegin();
    out.key("symbol");
    out.string(cast<SymbolRefValue>(value)->getName());
    out.objectEnd();
    return llvm::Error::success();
  case ValueNode::Kind::List:
    out.arrayBegin();
    stack.push_back({value, 0, ListCursor(*cast<ListValue>(value))});
    return llvm::Error::success();
  case ValueNode::Kind::Object: {
    auto *object = cast<ObjectValue>(value);
    auto it = shared.empty() ? shared.end() : shared.find(object);
    if (it != shared.end() && it->second) {
      out.objectBegin();
      out.key("$ref");
      writeAnchor("#o", it->second);
      out.objectEnd();
      return llvm::Error::success();
    }
    out.objectBegin();
    if (it != shared.end()) {
      it->second = ++anchors;
      out.key("$anchor");
      writeAnchor("o", it->second);
    }
    out.key("class");
    out.string(object->getClassName());
    out.key("fields");
    out.objectBegin();
    stack.push_back({value});
    return llvm::Error::success();
  }
  }
  llvm_unreachable("unknown value kind");
}

llvm::Error JSONWriter::writePart(const Cut *from, uint64_t end) {
  const ValueNode *next;
  uint64_t index;
  if (from) {
    // The levels of the open values: an object has two (its own and that of
    // its fields), a list one; all have a value but the innermost, which
    // has one when the value is not its first.
    stack = from->stack;
    llvm::SmallVector<uint8_t, 64> open;
    for (const Frame &frame : stack) {
      if (!frame.cursor)
        open.push_back(true);
      open.push_back(true);
    }
    open.back() = stack.back().next > 1;
    out.resume(open);
    next = from->value;
    index = from->index;
  } else {
    if (auto error = writeValue(&root()))
      return error;
    next = nullptr;
    index = 0;
  }
  // The loop of one walk, but for the start: from a cut it continues with
  // the value the cut is at.
  while (!stack.empty()) {
    Frame &frame = stack.back();
    if (!next) {
      bool null = false;
      if (frame.cursor) {
        next = frame.cursor->next();
        if (!next) {
          out.arrayEnd();
          stack.pop_back();
          continue;
        }
        ++frame.next;
      } else {
        auto *object = cast<ObjectValue>(frame.container);
        if (frame.next == object->getNumFields()) {
          out.objectEnd();
          out.objectEnd();
          stack.pop_back();
          continue;
        }
        next = object->getFields()[frame.next++];
        null = !next;
      }
      if (!null && ++index == end)
        return llvm::Error::success();
      if (null) {
        out.key(
            cast<ObjectValue>(frame.container)->getFieldName(frame.next - 1));
        if (out.exceeded())
          return makeOutputLimitError(os.getLimit());
        out.raw("null");
        continue;
      }
    }
    if (frame.cursor)
      out.element();
    else
      out.key(cast<ObjectValue>(frame.container)->getFieldName(frame.next - 1));
    if (out.exceeded())
      return makeOutputLimitError(os.getLimit());
    const ValueNode *value = next;
    next = nullptr;
    if (auto error = writeValue(value))
      return error;
  }
  return llvm::Error::success();
}

/// Writes the parts of the text between the cuts on `options.threads`
/// threads, each into memory, and passes them on in order as they are done.
/// The text is that of one walk: no object is reached twice, so there are no
/// anchors to number, and a part's layout depends only on the open values
/// that its cut holds. At most two parts per thread are ahead of the one
/// passed on; a part that grows past `kMaxPartBytes` is left to the calling
/// thread, which writes it in its place, so the memory stays bounded
/// however large the output is.
llvm::Error JSONWriter::writeInParts() {
  size_t numParts = cuts.size() + 1;
  unsigned threads = options.threads;
  size_t window = 2 * threads;
  auto partEnd = [&](size_t part) {
    return part < cuts.size() ? cuts[part].index : UINT64_MAX;
  };
  auto partStart = [&](size_t part) {
    return part ? &cuts[part - 1] : nullptr;
  };
  struct Part {
    std::string text;
    bool done = false;
    bool fits = false;
  };
  std::vector<Part> parts(numParts);
  std::mutex mutex;
  std::condition_variable changed;
  size_t passed = 0;
  bool stopping = false;
  std::atomic<size_t> claimed{0};

  auto work = [&] {
    while (true) {
      size_t part = claimed++;
      if (part >= numParts)
        return;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stopping || part < passed + window; });
        if (stopping)
          return;
      }
      std::string text;
      bool fits;
      {
        llvm::raw_string_ostream stream(text);
        BoundedOStream bounded(stream, kMaxPartBytes);
        bounded.SetUnbuffered();
        JSONWriter writer(bounded, options);
        writer.rootValue = rootValue;
        fits = !llvm::errorToBool(
            writer.writePart(partStart(part), partEnd(part)));
        writer.out.flush();
        // The last value may have gone past the limit unchecked.
        fits = fits && !bounded.exceeded();
      }
      std::lock_guard<std::mutex> lock(mutex);
      parts[part].fits = fits;
      if (fits)
        parts[part].text = std::move(text);
      parts[part].done = true;
      changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  for (unsigned i = 0; i != threads; ++i)
    workers.emplace_back(work);
  auto stop = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    for (std::thread &worker : workers)
      worker.join();
  };

  for (size_t part = 0; part != numParts; ++part) {
    std::string text;
    bool fits;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return parts[part].done; });
      fits = parts[part].fits;
      text = std::move(parts[part].text);
    }
    if (fits) {
      out.raw(text);
    } else if (auto error = writePart(partStart(part), partEnd(part))) {
      stop();
      return error;
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++passed;
    }
    changed.notify_all();
    if (out.exceeded()) {
      stop();
      return makeOutputLimitError(os.getLimit());
    }
  }
  stop();
  return llvm::Error::success();
}

llvm::Error JSONWriter::write(const ValueNode &root) {
  rootValue = &root;
  if (auto error = findShared(root))
    return error;
  if (shared.empty() && cuts.size() >= kMinCutsPerThread * options.threads) {
    if (auto error = writeInParts())
      return error;
  } else if (auto error = writePart(nullptr, UINT64_MAX)) {
    return error;
  }
  out.raw("\n");
  out.flush();
  return os.checkLimit();
}

llvm::Error
tessark::om::evaluator::writeJSON(llvm::raw_ostream &os, const ValueNode &value,
                                  const JSONWriterOptions &options) {
  BoundedOStream bounded(os, options.maxOutputBytes);
  // The writer buffers; a second buffer would only copy.
  bounded.SetUnbuffered();
  return JSONWriter(bounded, options).write(value);
}

llvm::Error tessark::om::evaluator::writeClassesJSON(
    llvm::raw_ostream &os, llvm::ArrayRef<ClassDescription> classes,
    unsigned indent, uint64_t maxOutputBytes) {
  BoundedOStream bounded(os, maxOutputBytes);
  bounded.SetUnbuffered();
  JSONText out(bounded, indent);
  auto writeNamed = [&](StringRef key, llvm::ArrayRef<NamedType> list) {
    out.key(key);
    out.arrayBegin();
    for (const NamedType &entry : list) {
      out.element();
      out.objectBegin();
      out.key("name");
      out.string(entry.name);
      out.key("type");
      out.string(entry.getTypeName());
      out.objectEnd();
    }
    out.arrayEnd();
  };
  out.arrayBegin();
  for (const ClassDescription &cls : classes) {
    out.element();
    out.objectBegin();
    out.key("name");
    out.string(cls.name);
    out.key("extern");
    out.raw(cls.isExtern ? "true" : "false");
    writeNamed("params", cls.params);
    writeNamed("fields", cls.fields);
    out.objectEnd();
    if (out.exceeded())
      return makeOutputLimitError(maxOutputBytes);
  }
  out.arrayEnd();
  out.raw("\n");
  out.flush();
  return bounded.checkLimit();
}
