//===- om-bytecode-fuzzer.cpp - Bytecode read round trip ------------------===//
//
// Whatever the bytecode reader accepts and verifies must write to bytecode
// that reads back to the same printed IR, and its text must round-trip too.
//
//===----------------------------------------------------------------------===//

#include "FuzzCommon.h"
#include "mlir/Bytecode/BytecodeReader.h"
#include "mlir/Bytecode/BytecodeWriter.h"
#include "mlir/IR/Block.h"
#include "llvm/Support/MemoryBuffer.h"

using namespace mlir;
using namespace tessark::fuzz;

/// Reads bytecode into a module; returns null when it does not read or verify.
static OwningOpRef<ModuleOp> readModule(llvm::StringRef bytes) {
  MLIRContext &context = getContext();
  auto buffer = llvm::MemoryBuffer::getMemBuffer(bytes, "input",
                                                 /*RequiresNullTerminator=*/false);
  Block block;
  ParserConfig config(&context);
  if (failed(readBytecodeFile(buffer->getMemBufferRef(), &block, config)))
    return nullptr;
  if (!llvm::hasSingleElement(block))
    return nullptr;
  auto module = dyn_cast<ModuleOp>(&block.front());
  if (!module)
    return nullptr;
  module->remove();
  OwningOpRef<ModuleOp> owned(module);
  if (failed(verify(*owned)))
    return nullptr;
  return owned;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  llvm::StringRef input(reinterpret_cast<const char *>(data), size);
  if (!isBytecode(llvm::MemoryBufferRef(input, "input")))
    return 0;
  OwningOpRef<ModuleOp> module = readModule(input);
  if (!module)
    return 0;
  std::string text = printOp(*module);

  std::string bytes;
  llvm::raw_string_ostream os(bytes);
  if (failed(writeBytecodeToFile(*module, os)))
    reportMismatch("accepted module does not write", text, "");
  OwningOpRef<ModuleOp> reread = readModule(bytes);
  if (!reread)
    reportMismatch("written bytecode does not read and verify", text, "");
  std::string rereadText = printOp(*reread);
  if (text != rereadText)
    reportMismatch("bytecode round trip changes the module", text, rereadText);

  std::optional<std::string> viaText = parseVerifyPrint(text);
  if (!viaText)
    reportMismatch("printed text does not parse and verify", text, "");
  if (*viaText != text)
    reportMismatch("text round trip changes the module", text, *viaText);
  return 0;
}
