//===- om-bytecode-fuzzer.cpp - Bytecode read round trip ------------------===//
//
// Whatever the bytecode reader accepts and verifies must write to bytecode
// that reads back to the same printed IR, and its text must round-trip too.
//
// MLIR 22's bytecode reader trusts the counts it reads: a huge block or
// dictionary count aborts in SmallVector::grow or spins, and some corrupt
// inputs make it write to memory it has freed. Such inputs say nothing about
// this library beyond its generated property readers, so each input is
// first read in a separate process and skipped when that process dies.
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
#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mlir;
using namespace tessark::fuzz;

/// Reads bytecode into `block`, in `context`.
static LogicalResult readInto(MLIRContext &context, llvm::StringRef bytes,
                              Block &block) {
  auto buffer = llvm::MemoryBuffer::getMemBuffer(bytes, "input",
                                                 /*RequiresNullTerminator=*/false);
  ParserConfig config(&context);
  return readBytecodeFile(buffer->getMemBufferRef(), &block, config);
}

/// Reads bytecode into a module in `context`; returns null when it does not
/// read or verify.
static OwningOpRef<ModuleOp> readModule(MLIRContext &context,
                                        llvm::StringRef bytes) {
  Block block;
  if (failed(readInto(context, bytes, block)))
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

namespace {
/// A child process that reads inputs as the fuzz target does, without
/// verifying them, each in a context of its own. It takes one input at a
/// time over a pipe and answers with a byte once the read is over and the
/// allocator's quarantine has been drained, so that memory freed and then
/// written to by MLIR's reader shows up there. An input that kills it
/// (crash, abort, corrupted heap, memory limit, time limit) gets no answer,
/// and the next input starts a new child. Forking once per child rather than
/// once per input keeps the fuzzer fast.
class ReaderScreen {
public:
  /// Whether MLIR's reader survives `bytes`.
  bool survives(llvm::StringRef bytes) {
    if (pid <= 0 && !start())
      return true;
    uint64_t size = bytes.size();
    char answer = 0;
    if (writeAll(toChild, &size, sizeof(size)) &&
        writeAll(toChild, bytes.data(), bytes.size()) &&
        read(fromChild, &answer, 1) == 1)
      return true;
    stop();
    return false;
  }

private:
  bool start() {
    int request[2], reply[2];
    if (pipe(request) != 0)
      return false;
    if (pipe(reply) != 0) {
      close(request[0]);
      close(request[1]);
      return false;
    }
    pid = fork();
    if (pid == 0) {
      close(request[1]);
      close(reply[0]);
      serve(request[0], reply[1]);
    }
    close(request[0]);
    close(reply[1]);
    if (pid < 0) {
      close(request[1]);
      close(reply[0]);
      return false;
    }
    toChild = request[1];
    fromChild = reply[0];
    return true;
  }

  void stop() {
    close(toChild);
    close(fromChild);
    kill(pid, SIGKILL);
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
  }

  [[noreturn]] static void serve(int in, int out) {
    // Die quietly: no fuzzer crash reports or artifacts from the child, and
    // allocations far beyond the parent's memory limit fail instead.
    for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE, SIGALRM})
      std::signal(sig, SIG_DFL);
    __sanitizer_set_death_callback([] { _exit(77); });
    int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0)
      dup2(devNull, STDERR_FILENO);
    long pages = 0;
    if (FILE *statm = fopen("/proc/self/statm", "r")) {
      if (fscanf(statm, "%ld", &pages) != 1)
        pages = 0;
      fclose(statm);
    }
    if (pages > 0) {
      rlimit limit;
      limit.rlim_cur = limit.rlim_max =
          pages * sysconf(_SC_PAGESIZE) + (3ull << 30);
      setrlimit(RLIMIT_AS, &limit);
    }

    std::string bytes;
    for (;;) {
      uint64_t size;
      if (!readAll(in, &size, sizeof(size)))
        _exit(0);
      bytes.resize(size);
      if (!readAll(in, bytes.data(), size))
        _exit(0);
      // The reader can also spin on some inputs; give up on those too.
      alarm(2);
      {
        std::unique_ptr<MLIRContext> context = makeContext();
        Block block;
        (void)readInto(*context, bytes, block);
      }
      __sanitizer_purge_allocator();
      alarm(0);
      char answer = 1;
      if (!writeAll(out, &answer, 1))
        _exit(0);
    }
  }

  static bool writeAll(int fd, const void *data, size_t size) {
    auto *bytes = static_cast<const char *>(data);
    while (size) {
      ssize_t n = write(fd, bytes, size);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        return false;
      bytes += n;
      size -= n;
    }
    return true;
  }

  static bool readAll(int fd, void *data, size_t size) {
    auto *bytes = static_cast<char *>(data);
    while (size) {
      ssize_t n = read(fd, bytes, size);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        return false;
      bytes += n;
      size -= n;
    }
    return true;
  }

  pid_t pid = -1;
  int toChild = -1;
  int fromChild = -1;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // A child that dies while being written to must not kill the fuzzer.
  std::signal(SIGPIPE, SIG_IGN);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  llvm::StringRef input(reinterpret_cast<const char *>(data), size);
  if (!isBytecode(llvm::MemoryBufferRef(input, "input")))
    return 0;
  static ReaderScreen screen;
  if (!screen.survives(input))
    return 0;
  // Each input gets a context of its own, as each file read by a tool does.
  std::unique_ptr<MLIRContext> context = makeContext();
  OwningOpRef<ModuleOp> module = readModule(*context, input);
  if (!module)
    return 0;
  std::string text = printOp(*module);

  std::string bytes;
  llvm::raw_string_ostream os(bytes);
  if (failed(writeBytecodeToFile(*module, os)))
    reportMismatch("accepted module does not write", text, "");
  OwningOpRef<ModuleOp> reread = readModule(*context, bytes);
  if (!reread)
    reportMismatch("written bytecode does not read and verify", text, "");
  std::string rereadText = printOp(*reread);
  if (text != rereadText)
    reportMismatch("bytecode round trip changes the module", text, rereadText);

  std::unique_ptr<MLIRContext> textContext = makeContext();
  std::optional<std::string> viaText = parseVerifyPrint(text, *textContext);
  if (!viaText)
    reportMismatch("printed text does not parse and verify", text, "");
  if (*viaText != text)
    reportMismatch("text round trip changes the module", text, *viaText);
  return 0;
}
