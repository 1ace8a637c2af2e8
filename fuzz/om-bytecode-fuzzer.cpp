//===- om-bytecode-fuzzer.cpp - Bytecode read round trip ------------------===//
//
// Whatever the bytecode reader accepts and verifies must write to bytecode
// that reads back to the same printed IR, and its text must round-trip too.
//
// MLIR 22's bytecode reader trusts the counts it reads (a huge block count
// aborts in SmallVector::grow, for instance). Such inputs say nothing about
// this library, so each input is first read in a forked child by a context
// that knows neither the om nor the hw dialect, where only MLIR's own code
// runs; inputs that kill that child are skipped.
//
//===----------------------------------------------------------------------===//

#include "FuzzCommon.h"
#include "mlir/Bytecode/BytecodeReader.h"
#include "mlir/Bytecode/BytecodeWriter.h"
#include "mlir/IR/Block.h"
#include "llvm/Support/MemoryBuffer.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

/// Whether MLIR's reader survives `bytes` on its own, with every operation
/// unregistered.
static bool survivesPlainReader(llvm::StringRef bytes) {
  pid_t pid = fork();
  if (pid < 0)
    return true;
  if (pid == 0) {
    // Die quietly: no fuzzer crash reports or artifacts from the child, and
    // allocations far beyond the parent's memory limit fail instead.
    for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE})
      std::signal(sig, SIG_DFL);
    __sanitizer_set_death_callback([] { _exit(77); });
    int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0)
      dup2(devNull, STDERR_FILENO);
    rlimit limit;
    long pages = 0;
    if (FILE *statm = fopen("/proc/self/statm", "r")) {
      if (fscanf(statm, "%ld", &pages) != 1)
        pages = 0;
      fclose(statm);
    }
    limit.rlim_cur = limit.rlim_max =
        pages * sysconf(_SC_PAGESIZE) + (3ull << 30);
    if (pages > 0)
      setrlimit(RLIMIT_AS, &limit);

    MLIRContext context(MLIRContext::Threading::DISABLED);
    context.allowUnregisteredDialects();
    context.getDiagEngine().registerHandler([](Diagnostic &) {});
    auto buffer = llvm::MemoryBuffer::getMemBuffer(bytes, "input", false);
    Block block;
    ParserConfig config(&context);
    (void)readBytecodeFile(buffer->getMemBufferRef(), &block, config);
    _exit(0);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  llvm::StringRef input(reinterpret_cast<const char *>(data), size);
  if (!isBytecode(llvm::MemoryBufferRef(input, "input")))
    return 0;
  if (!survivesPlainReader(input))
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
