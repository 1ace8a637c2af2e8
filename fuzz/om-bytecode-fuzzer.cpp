//===- om-bytecode-fuzzer.cpp - Bytecode read round trip ------------------===//
//
// Whatever the bytecode reader accepts and verifies must write to bytecode
// that reads back to the same printed IR, and its text must round-trip too.
//
// MLIR 22's bytecode reader trusts the counts it reads: a huge string, block
// or dictionary count makes it allocate gigabytes, abort in SmallVector::grow
// or spin, and some corrupt inputs make it write to memory it has freed. Such
// inputs say nothing about this library, so each input is first read in a
// separate process, under a heap bound and a time limit. An input whose read
// fails there other than in this library's own code is skipped, and kept in
// $TESSARK_FUZZ_QUARANTINE if that is set.
//
//===----------------------------------------------------------------------===//

#include "FuzzCommon.h"
#include "mlir/Bytecode/BytecodeReader.h"
#include "mlir/Bytecode/BytecodeWriter.h"
#include "mlir/IR/Block.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SHA1.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mlir;
using namespace tessark::fuzz;

/// Reads bytecode into `block`, in `context`.
static LogicalResult readInto(MLIRContext &context, llvm::StringRef bytes,
                              Block &block) {
  auto buffer =
      llvm::MemoryBuffer::getMemBuffer(bytes, "input",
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
/// Why the screening child gave up on an input. A fault in this project's
/// own code is flagged: that input is no mere fault of MLIR's reader.
enum Verdict : unsigned char {
  Survived = 's',
  Memory = 'm',
  Time = 't',
  Crash = 'c',
  InProject = 0x80,
};

/// Heap the child may hold for one read. A read of at most -max_len bytes
/// needs a few MiB; more comes from a count that MLIR's reader trusts (it
/// sizes vectors by counts read from the input). The bound stays well below
/// the fuzzer's -rss_limit_mb, which ASan's shadow and quarantine add to.
constexpr int64_t kReadHeapLimit = int64_t(512) << 20;

// State of the screening child; `screening` is false in the fuzzer itself.
volatile sig_atomic_t screening = false;
int64_t liveBytes = 0;
int verdictFd = -1;
/// Whether the sanitizer report that ends the child is about memory.
volatile sig_atomic_t memoryReport = false;

/// The loaded segments of MLIR's and of this project's libraries.
struct Segment {
  uintptr_t begin, end;
  bool inProject;
};
llvm::SmallVector<Segment, 16> segments;

/// Records the loaded segments of the objects that hold `addresses`.
void findSegments(llvm::ArrayRef<const void *> addresses, bool inProject) {
  struct Query {
    llvm::ArrayRef<const void *> addresses;
    bool inProject;
  } query{addresses, inProject};
  auto visit = [](dl_phdr_info *info, size_t, void *data) {
    auto &query = *static_cast<Query *>(data);
    llvm::SmallVector<Segment, 4> found;
    bool holds = false;
    for (const ElfW(Phdr) & phdr :
         llvm::ArrayRef(info->dlpi_phdr, info->dlpi_phnum)) {
      if (phdr.p_type != PT_LOAD)
        continue;
      uintptr_t begin = info->dlpi_addr + phdr.p_vaddr;
      uintptr_t end = begin + phdr.p_memsz;
      found.push_back({begin, end, query.inProject});
      for (const void *address : query.addresses)
        holds |= begin <= uintptr_t(address) && uintptr_t(address) < end;
    }
    if (holds)
      segments.append(found);
    return 0;
  };
  dl_iterate_phdr(visit, &query);
}

/// Whether the code running now is this project's: whether the innermost
/// frame in MLIR's or this project's libraries is one of ours. Frames of
/// the sanitizer runtime, libc, libstdc++ and LLVM's support code, which
/// both call, do not count.
bool inProjectCode() {
  void *frames[256];
  int depth = backtrace(frames, std::size(frames));
  for (void *frame : llvm::ArrayRef(frames, depth))
    for (const Segment &segment : segments)
      if (segment.begin <= uintptr_t(frame) && uintptr_t(frame) < segment.end)
        return segment.inProject;
  return false;
}

/// Answers `verdict` for the input being read, flagged if `blame` and this
/// project's code is running, and dies.
[[noreturn]] void giveUp(Verdict verdict, bool blame) {
  screening = false;
  unsigned char answer = verdict | (blame && inProjectCode() ? InProject : 0);
  (void)!write(verdictFd, &answer, 1);
  _exit(0);
}

/// A hang is not blamed on the code it is caught in: MLIR's reader may spin
/// through a count with our property readers inside the loop.
void onFatalSignal(int sig) {
  giveUp(sig == SIGALRM ? Time : Crash, sig != SIGALRM);
}
} // namespace

// The allocator calls these before any installed hook, so an allocation
// over the bound ends the child before libFuzzer's -malloc_limit_mb hook
// (which would write an artifact from the child) sees it. Only a large
// allocation is blamed on the code that makes it, not the last of many.
extern "C" void __sanitizer_malloc_hook(const volatile void *, size_t size) {
  if (!screening)
    return;
  liveBytes += size;
  if (liveBytes > kReadHeapLimit)
    giveUp(Memory, int64_t(size) >= kReadHeapLimit / 4);
}

extern "C" void __sanitizer_free_hook(const volatile void *ptr) {
  if (screening && __sanitizer_get_ownership(const_cast<const void *>(ptr)))
    liveBytes -= __sanitizer_get_allocated_size(const_cast<const void *>(ptr));
}

namespace {
/// A child process that reads inputs as the fuzz target does, without
/// verifying them, each in a context of its own. It takes one input at a
/// time over a pipe and answers with a verdict byte once the read is over
/// and the allocator's quarantine has been drained, so that memory freed and
/// then written to by MLIR's reader shows up there. An input that ends it
/// (crash, abort, sanitizer report, heap bound, time limit) gets the verdict
/// of its fault, and the next input starts a new child. Forking once per
/// child rather than once per input keeps the fuzzer fast.
class ReaderScreen {
public:
  /// Screens `bytes`: whether the fuzz target should read them itself.
  /// Inputs that only MLIR's reader fails on are quarantined and skipped.
  bool admits(llvm::StringRef bytes) {
    bool fresh = pid <= 0;
    unsigned char answer = screen(bytes);
    // A fault in a child that has read other inputs may come from what MLIR's
    // reader left behind there; only the verdict of a fresh child counts.
    if (answer != Survived && !fresh)
      answer = screen(bytes);
    if (answer == Survived)
      return true;
    if (answer & InProject) {
      // Reading the input here meets a crash in our code again, under the
      // fuzzer's own checks; a heap use below its limits would pass.
      if ((answer & ~InProject) == Memory) {
        llvm::errs() << "reading the input holds more than "
                     << (kReadHeapLimit >> 20)
                     << " MiB of heap in this project's code\n";
        std::abort();
      }
      return true;
    }
    quarantine(bytes, answer);
    return false;
  }

private:
  /// The child's verdict on `bytes`, 0 if it died without one.
  unsigned char screen(llvm::StringRef bytes) {
    if (pid <= 0 && !start())
      return Survived;
    uint64_t size = bytes.size();
    unsigned char answer = 0;
    if (writeAll(toChild, &size, sizeof(size)) &&
        writeAll(toChild, bytes.data(), bytes.size()) &&
        readAll(fromChild, &answer, 1) && answer == Survived)
      return answer;
    stop();
    return answer;
  }

  /// Keeps `bytes` as `<fault>-<sha1>` in $TESSARK_FUZZ_QUARANTINE, if set.
  static void quarantine(llvm::StringRef bytes, unsigned char answer) {
    const char *dir = getenv("TESSARK_FUZZ_QUARANTINE");
    if (!dir)
      return;
    llvm::StringRef fault = answer == Memory  ? "memory"
                            : answer == Time  ? "time"
                            : answer == Crash ? "crash"
                                              : "died";
    std::string name =
        (llvm::Twine(dir) + "/" + fault + "-" +
         llvm::toHex(llvm::SHA1::hash(llvm::arrayRefFromStringRef(bytes)),
                     /*LowerCase=*/true))
            .str();
    // Several fuzzing jobs may keep the same input at once.
    std::string temp = name + "." + std::to_string(getpid());
    std::error_code error;
    llvm::raw_fd_ostream os(temp, error);
    if (error)
      return;
    os << bytes;
    os.close();
    if (os.has_error() || rename(temp.c_str(), name.c_str()) != 0)
      unlink(temp.c_str());
  }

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
    verdictFd = out;
    // Die quietly with a verdict: no fuzzer crash reports or artifacts from
    // the child.
    findSegments({TypeID::get<ModuleOp>().getAsOpaquePointer()},
                 /*inProject=*/false);
    findSegments({TypeID::get<tessark::om::OMDialect>().getAsOpaquePointer(),
                  TypeID::get<tessark::hw::HWDialect>().getAsOpaquePointer()},
                 /*inProject=*/true);
    (void)inProjectCode(); // Loads the unwinder outside signal handlers.
    static char altStack[1 << 16];
    stack_t stack = {};
    stack.ss_sp = altStack;
    stack.ss_size = sizeof(altStack);
    sigaltstack(&stack, nullptr);
    struct sigaction action = {};
    action.sa_handler = onFatalSignal;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE, SIGALRM})
      sigaction(sig, &action, nullptr);
    // A request the allocator cannot serve (tens of GiB and more) ends in a
    // report before the hooks see it.
    __asan_set_error_report_callback([](const char *report) {
      for (const char *kind :
           {"out-of-memory", "allocation-size-too-big", "calloc-overflow"})
        if (strstr(report, kind))
          memoryReport = true;
    });
    __sanitizer_set_death_callback(
        [] { giveUp(memoryReport ? Memory : Crash, /*blame=*/true); });
    int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0)
      dup2(devNull, STDERR_FILENO);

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
      liveBytes = 0;
      screening = true;
      {
        std::unique_ptr<MLIRContext> context = makeContext();
        Block block;
        (void)readInto(*context, bytes, block);
      }
      screening = false;
      __sanitizer_purge_allocator();
      alarm(0);
      unsigned char answer = Survived;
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

/// Whether MLIR's reader built an integer attribute whose value does not fit
/// its width. It reads a value of 8 bits or fewer as a whole byte, unchecked,
/// so an `i0` can carry a nonzero payload that prints as nothing; such a
/// module says nothing about this library.
static bool hasMalformedInteger(ModuleOp module) {
  bool malformed = false;
  auto check = [&](Attribute attr) {
    attr.walk([&](mlir::IntegerAttr integer) {
      const llvm::APInt &value = integer.getValue();
      if (value.getBitWidth() < 64 &&
          (value.getRawData()[0] >> value.getBitWidth()) != 0)
        malformed = true;
    });
  };
  module->walk([&](Operation *op) {
    check(op->getAttrDictionary());
    if (Attribute properties = op->getPropertiesAsAttribute())
      check(properties);
  });
  return malformed;
}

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
  if (!screen.admits(input))
    return 0;
  // Each input gets a context of its own, as each file read by a tool does.
  std::unique_ptr<MLIRContext> context = makeContext();
  OwningOpRef<ModuleOp> module = readModule(*context, input);
  if (!module || hasMalformedInteger(*module))
    return 0;
  std::string text = printOp(*module);

  std::string bytes;
  llvm::raw_string_ostream os(bytes);
  if (failed(writeBytecodeToFile(*module, os)))
    reportMismatch("accepted module does not write", text, "");
  // A second read into the same context names resources anew (`r_1` for the
  // `r` it has): resources are read again in a context of their own.
  std::unique_ptr<MLIRContext> rereadContext;
  if (llvm::StringRef(text).contains("dense_resource"))
    rereadContext = makeContext();
  OwningOpRef<ModuleOp> reread =
      readModule(rereadContext ? *rereadContext : *context, bytes);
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
