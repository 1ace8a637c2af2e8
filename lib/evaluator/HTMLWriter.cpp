//===- HTMLWriter.cpp - Evaluated values as an interactive page -----------===//
//
// The page is a template with the style, the script and the value's JSON
// filled in. The script and style are the files of lib/evaluator/html,
// embedded at build time; the Content-Security-Policy admits exactly them by
// hash, so the page runs nothing else and loads nothing from the network.
//
//===----------------------------------------------------------------------===//

#include "om/Evaluator/Writers.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/Base64.h"
#include "llvm/Support/JSON.h"
#include "llvm/Support/SHA256.h"
#include "llvm/Support/raw_ostream.h"

using namespace tessark::om;
using namespace tessark::om::evaluator;
using llvm::StringRef;

namespace {
#include "HTMLAssets.inc"

StringRef asset(const char *data, size_t size) { return StringRef(data, size); }

/// Passes JSON text through for a `<script type="application/json">` block:
/// `<` (which only occurs inside JSON strings) becomes `\u003c`, so that no
/// `</script` or `<!--` can end or alter the block, and U+2028/U+2029 are
/// written as escapes. The text parses to the same JSON value.
class ScriptDataStream : public llvm::raw_ostream {
public:
  explicit ScriptDataStream(llvm::raw_ostream &os) : os(os) {}
  ~ScriptDataStream() override {
    flush();
    os.write(held, numHeld);
  }

private:
  void write_impl(const char *ptr, size_t size) override {
    position += size;
    for (const char *end = ptr + size; ptr != end; ++ptr)
      put(static_cast<unsigned char>(*ptr));
  }
  uint64_t current_pos() const override { return position; }

  void put(unsigned char c) {
    // Held back: a prefix E2 or E2 80 of U+2028/U+2029 in UTF-8.
    if (numHeld == 2) {
      numHeld = 0;
      if (c == 0xA8 || c == 0xA9) {
        os << (c == 0xA8 ? "\\u2028" : "\\u2029");
        return;
      }
      os.write(held, 2);
    } else if (numHeld == 1) {
      numHeld = 0;
      if (c == 0x80) {
        held[1] = char(c);
        numHeld = 2;
        return;
      }
      os.write(held, 1);
    }
    if (c == 0xE2) {
      held[0] = char(c);
      numHeld = 1;
      return;
    }
    if (c == '<') {
      os << "\\u003c";
      return;
    }
    os << char(c);
  }

  llvm::raw_ostream &os;
  char held[2];
  unsigned numHeld = 0;
  uint64_t position = 0;
};

std::string sha256Source(StringRef text) {
  std::array<uint8_t, 32> digest = llvm::SHA256::hash(llvm::ArrayRef(
      reinterpret_cast<const uint8_t *>(text.data()), text.size()));
  return "'sha256-" + llvm::encodeBase64(digest) + "'";
}

} // namespace

llvm::Error
tessark::om::evaluator::writeHTML(llvm::raw_ostream &out,
                                  const ValueNode &value,
                                  const HTMLWriterOptions &options) {
  BoundedOStream os(out, options.maxOutputBytes);
  StringRef style = asset(htmlStyle, sizeof(htmlStyle));
  StringRef script = asset(htmlScript, sizeof(htmlScript));
  std::string rootName = options.rootName;
  if (rootName.empty())
    if (auto *object = llvm::dyn_cast<ObjectValue>(&value))
      rootName = object->getClassName().str();

  StringRef rest = asset(htmlTemplate, sizeof(htmlTemplate));
  while (!rest.empty()) {
    auto [text, after] = rest.split("{{");
    os << text;
    if (text.size() == rest.size())
      break;
    auto [name, tail] = after.split("}}");
    rest = tail;
    if (name == "CSP") {
      os << "default-src 'none'; base-uri 'none'; form-action 'none'; "
            "script-src "
         << sha256Source(script) << "; style-src " << sha256Source(style);
    } else if (name == "STYLE") {
      os << style;
    } else if (name == "SCRIPT") {
      os << script;
    } else if (name == "META") {
      ScriptDataStream data(os);
      llvm::json::OStream meta(data);
      meta.object([&] {
        meta.attribute("root", llvm::json::isUTF8(rootName)
                                   ? rootName
                                   : llvm::json::fixUTF8(rootName));
      });
    } else if (name == "DATA") {
      JSONWriterOptions json;
      json.indent = 0;
      json.maxOutputBytes = options.maxOutputBytes;
      ScriptDataStream data(os);
      if (llvm::Error error = writeJSON(data, value, json))
        return error;
    }
    if (os.exceeded())
      break;
  }
  return os.checkLimit();
}
