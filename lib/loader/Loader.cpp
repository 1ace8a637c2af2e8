//===- Loader.cpp - Fast loading of object models -------------------------===//
//
// Parallel text parsing: the text is split at its top-level operations into
// chunks, parsed on as many threads as the context's pool has. A "shell",
// the text without its operations, gives the module with its own attributes
// and location; the chunks' operations are moved into it in order and the
// module is verified once, on all threads too. Whatever goes wrong on the
// way (a diagnostic of any kind) discards the parallel result and parses the
// text serially, so that diagnostics are those of the serial parse.
//
// Locations: every location is a uniqued attribute, and a large text has
// about one for each operation. The uniquer keeps them in a few shards, each
// behind a lock of its own, that it picks by the low bits of a location's
// hash; threads that create locations of the same shard wait on each other,
// and even looking up existing ones costs a lock each. So the locations
// where operations and block arguments are likely to be (predicted by the
// scan; a wrong prediction only costs time) are created up front, while the
// scan goes on, by one thread for each shard, each creating those whose
// hash, computed as the uniquer computes it, falls in its shard, and kept in
// a table of the loader's own. Each chunk is then parsed from its own text
// with its lines numbered from its start, under a buffer name that no input
// can know, so that its parser meets few distinct positions, mostly in its
// thread's cache of the uniquer; after it parsed, its operations and block
// arguments get their true file:line:col from the table, without the
// uniquer.
//
//===----------------------------------------------------------------------===//

#include "om/Loader.h"

#include "TextScanner.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/Bytecode/BytecodeReader.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/SymbolTable.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Support/FileUtilities.h"
#include "mlir/Support/Timing.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/Hashing.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/bit.h"
#include "llvm/Support/SourceMgr.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

using namespace mlir;
using tessark::om::LazyModule;
using tessark::om::LoaderOptions;
using tessark::om::LoadReport;
using tessark::om::loader::TextLayout;

bool tessark::om::isBytecode(llvm::StringRef buffer) {
  return mlir::isBytecode(llvm::MemoryBufferRef(buffer, ""));
}

//===----------------------------------------------------------------------===//
// Parallel text parsing
//===----------------------------------------------------------------------===//

namespace {
using tessark::om::loader::Position;

/// Builds the texts parsed separately: chunks of operations, and the shell.
class ChunkBuilder {
public:
  ChunkBuilder(llvm::StringRef text, const TextLayout &layout)
      : text(text), layout(layout) {
    if (layout.prefixMatters) {
      prefix = text.substr(0, layout.opStarts.front()).str();
      for (size_t i = layout.wrapperHead.first; i < layout.wrapperHead.second;
           ++i)
        if (prefix[i] != '\n')
          prefix[i] = ' ';
      prefixLines = llvm::count(prefix, '\n') + 1;
    }
  }

  /// The operations [first, last) with the alias definitions before and
  /// after them; its lines are numbered from its start, its first
  /// operation's column is the one it has in the text. `lineOffset`
  /// receives what turns a line of the chunk into the line of the text.
  std::string chunk(size_t first, size_t last, int64_t &lineOffset) const {
    const std::vector<size_t> &starts = layout.opStarts;
    size_t begin = starts[first];
    size_t end = last < starts.size() ? starts[last] : layout.opsEnd;
    Position start = first < starts.size() ? layout.opPositions[first]
                                           : layout.opsEndPosition;
    std::string out;
    out.reserve(end - begin + start.second + prefix.size() +
                (layout.suffixMatters ? text.size() - layout.suffixBegin : 0) +
                2);
    unsigned line = 1;
    if (layout.prefixMatters) {
      out = prefix;
      out += '\n';
      line = prefixLines + 1;
    }
    lineOffset = int64_t(start.first) - line;
    out.append(start.second - 1, ' ');
    out.append(text.data() + begin, end - begin);
    if (layout.suffixMatters) {
      out += '\n';
      out.append(text.substr(layout.suffixBegin));
    }
    return out;
  }

  /// The text without its operations.
  std::string shell() const {
    std::string out = text.substr(0, layout.opStarts.front()).str();
    pad(out, layout.opPositions.front(), layout.opsEndPosition);
    out.append(text.substr(layout.opsEnd));
    return out;
  }

private:
  /// Appends whitespace that leads from `from` to `to`.
  static void pad(std::string &out, Position from, Position to) {
    if (to.first > from.first) {
      out.append(to.first - from.first, '\n');
      out.append(to.second - 1, ' ');
    } else if (to.second > from.second) {
      out.append(to.second - from.second, ' ');
    }
  }

  llvm::StringRef text;
  const TextLayout &layout;
  std::string prefix;
  unsigned prefixLines = 0;
};

/// The locations created up front: the positions of the scan, a block at a
/// time as it hands them over, each with the creator that makes its location
/// and, once made, the location.
class LocationTable {
public:
  struct Block {
    std::vector<Position> positions;
    std::vector<unsigned char> creators;
    std::vector<LocationAttr> locations;
  };

  /// The scan's side: adds a block, or tells that no more follow.
  void append(Block block) {
    block.locations.resize(block.positions.size());
    std::lock_guard<std::mutex> lock(mutex);
    firsts.push_back(block.positions.front());
    blocks.push_back(std::move(block));
    changed.notify_all();
  }
  void close() {
    std::lock_guard<std::mutex> lock(mutex);
    closed = true;
    changed.notify_all();
  }

  /// The creators' side: block `index` once the scan has handed it over,
  /// null once the scan handed over fewer. Every creator sees every block
  /// and fills the locations of its own positions.
  Block *wait(size_t index) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return index < blocks.size() || closed; });
    return index < blocks.size() ? &blocks[index] : nullptr;
  }

  /// Once every creator is done: looks positions up, each lookup starting
  /// where the last one ended, so that positions in the order of the text
  /// cost a step each.
  class Cursor {
  public:
    explicit Cursor(const LocationTable &table) : table(table) {}

    /// The location made for `position`, if any.
    LocationAttr lookup(Position position) {
      for (unsigned step = 0; step != 4 && block < table.blocks.size();
           ++step) {
        const Block &current = table.blocks[block];
        Position here = current.positions[index];
        if (here == position)
          return current.locations[index];
        if (position < here)
          break;
        if (++index == current.positions.size()) {
          ++block;
          index = 0;
        }
      }
      return search(position);
    }

  private:
    LocationAttr search(Position position) {
      const std::vector<Position> &firsts = table.firsts;
      block = std::upper_bound(firsts.begin(), firsts.end(), position) -
              firsts.begin();
      index = 0;
      if (block-- == 0) {
        block = 0;
        return {};
      }
      const Block &current = table.blocks[block];
      index = std::lower_bound(current.positions.begin(),
                               current.positions.end(), position) -
              current.positions.begin();
      if (index == current.positions.size()) {
        ++block;
        index = 0;
        return {};
      }
      return current.positions[index] == position ? current.locations[index]
                                                  : LocationAttr();
    }

    const LocationTable &table;
    size_t block = 0, index = 0;
  };

private:
  std::deque<Block> blocks;
  std::vector<Position> firsts;
  std::mutex mutex;
  std::condition_variable changed;
  bool closed = false;
};

/// What a chunk's parser names its buffer: a name that no input can know,
/// so that the locations it made are told from those the text spells out.
static std::string makeChunkName() {
  std::random_device random;
  uint64_t nonce = uint64_t(random()) << 32 | random();
  return ("\x01chunk-" + llvm::Twine::utohexstr(nonce)).str();
}

/// Gives the locations that the parser of a chunk made (those in
/// `chunkName`) their places in the file `file`, from `table` when it has
/// them.
static void relocate(Block &block, StringAttr chunkName, StringAttr file,
                     int64_t lineOffset, const LocationTable &table) {
  LocationTable::Cursor cursor(table);
  auto relocated = [&](Location loc) -> std::optional<Location> {
    auto fileLoc = dyn_cast<FileLineColLoc>(loc);
    if (!fileLoc || fileLoc.getFilename() != chunkName)
      return std::nullopt;
    unsigned line = unsigned(int64_t(fileLoc.getLine()) + lineOffset);
    unsigned column = fileLoc.getColumn();
    if (LocationAttr known = cursor.lookup({line, column}))
      return Location(known);
    return FileLineColLoc::get(file, line, column);
  };
  // In the order of the text: an operation, the arguments of its blocks,
  // then what its blocks hold.
  for (Operation &top : block)
    top.walk<WalkOrder::PreOrder>([&](Operation *op) {
      if (std::optional<Location> loc = relocated(op->getLoc()))
        op->setLoc(*loc);
      for (Region &region : op->getRegions())
        for (Block &inner : region)
          for (BlockArgument arg : inner.getArguments())
            if (std::optional<Location> loc = relocated(arg.getLoc()))
              arg.setLoc(*loc);
    });
}
} // namespace

/// The first operation of each chunk, and the number of operations last.
static std::vector<size_t> chunkBounds(const TextLayout &layout,
                                       MLIRContext *context,
                                       const LoaderOptions &options) {
  const std::vector<size_t> &starts = layout.opStarts;
  size_t numOps = starts.size();
  std::vector<size_t> bounds;
  if (options.maxOpsPerChunk) {
    for (size_t i = 0; i < numOps; i += options.maxOpsPerChunk)
      bounds.push_back(i);
  } else {
    // A few chunks per thread even out chunks that parse at unequal speed.
    // Chunks of at most about 256 KiB keep the positions their parsers meet
    // few (their lines are numbered from their starts), unless every chunk
    // repeats much text around the operations.
    size_t opsBytes = layout.opsEnd - starts.front();
    size_t aroundBytes =
        (layout.prefixMatters ? starts.front() : 0) +
        (layout.suffixMatters ? layout.textSize - layout.suffixBegin : 0);
    size_t target = std::max<size_t>(2, context->getNumThreads() * 4);
    if (aroundBytes < (size_t(1) << 14))
      target = std::max(target, opsBytes >> 18);
    size_t size = std::max<size_t>(1, opsBytes / target);
    size_t next = 0;
    for (size_t i = 0; i < numOps; ++i) {
      if (starts[i] < next)
        continue;
      bounds.push_back(i);
      next = starts[i] + size;
    }
  }
  bounds.push_back(numOps);
  return bounds;
}

/// Runs `work` on `numThreads` threads, this one among them, and waits for
/// all of them.
static void runOnThreads(size_t numThreads, llvm::function_ref<void()> work) {
  std::vector<std::thread> threads;
  for (size_t t = 1; t < numThreads; ++t)
    threads.emplace_back(work);
  work();
  for (std::thread &thread : threads)
    thread.join();
}

/// Verifies `module`, which verified before its operations were moved in, as
/// mlir::verify would, with the operations' symbol uses checked on the
/// context's threads too (the symbol table's own check of them is serial).
/// Only success matters: on failure the caller parses serially, which
/// reports what failed.
static LogicalResult verifyInParallel(ModuleOp module, MLIRContext *context) {
  // What the module's own verification checks of its block: unique symbol
  // names, operands defined inside, successors only at the end.
  Block *body = module.getBody();
  llvm::DenseSet<Attribute> names;
  std::vector<Operation *> isolated;
  SymbolTableCollection serialTables;
  for (Operation &op : *body) {
    if (auto nameAttr =
            op.getAttrOfType<StringAttr>(SymbolTable::getSymbolAttrName()))
      if (!names.insert(nameAttr).second)
        return failure();
    if (op.getNumSuccessors() != 0 && &op != &body->back())
      return failure();
    if (op.hasTrait<OpTrait::IsIsolatedFromAbove>())
      isolated.push_back(&op);
  }
  if (failed(OpTrait::impl::verifyIsIsolatedFromAbove(module)))
    return failure();

  // The symbol uses in `root` as the symbol table's verifier walks them:
  // not inside nested symbol tables, which check their own.
  auto verifyUses = [](Operation *root, SymbolTableCollection &tables) {
    SmallVector<Operation *> worklist{root};
    while (!worklist.empty()) {
      Operation *op = worklist.pop_back_val();
      if (auto user = dyn_cast<SymbolUserOpInterface>(op))
        if (failed(user.verifySymbolUses(tables)))
          return failure();
      if (op->hasTrait<OpTrait::SymbolTable>())
        continue;
      for (Region &region : op->getRegions())
        for (Operation &inner : region.getOps())
          worklist.push_back(&inner);
    }
    return success();
  };

  // Operations that are not isolated are verified here, as mlir::verify
  // does before it verifies the isolated ones in parallel.
  for (Operation &op : *body)
    if (!op.hasTrait<OpTrait::IsIsolatedFromAbove>() &&
        (failed(verify(&op)) || failed(verifyUses(&op, serialTables))))
      return failure();

  std::atomic<size_t> next(0);
  std::atomic<bool> failedOp(false);
  constexpr size_t batch = 16;
  auto work = [&] {
    SymbolTableCollection tables;
    for (size_t begin;
         !failedOp && (begin = next.fetch_add(batch)) < isolated.size();) {
      size_t end = std::min(begin + batch, isolated.size());
      for (size_t i = begin; i < end && !failedOp; ++i)
        if (failed(verify(isolated[i])) ||
            failed(verifyUses(isolated[i], tables)))
          failedOp = true;
    }
  };
  size_t numThreads =
      std::min<size_t>(context->getNumThreads(), isolated.size() / batch + 1);
  runOnThreads(numThreads, work);
  return failure(failedOp);
}

/// The low bits of the hash by which the context's uniquer picks the shard,
/// one of `uniquerShards`, that holds the location `file`:`line`:`column`,
/// computed as the uniquer computes it. The shards are locked one by one, so
/// that threads that create locations of different shards never wait on each
/// other; a hash computed otherwise only costs that time.
static constexpr unsigned uniquerShards = 8;
static unsigned uniquerHash(StringAttr file, Position position) {
  unsigned lineAndColumn[] = {position.first, position.second};
  return unsigned(
      llvm::hash_combine(file, llvm::ArrayRef<unsigned>(lineAndColumn)));
}

/// The first phase: scans `text` into `layout` on a thread of its own while
/// others create the locations that the scan predicts into `table`, each
/// those of its own shards of the uniquer. With two threads or one, a single
/// creator is faster, with the context's threading off so that the uniquer
/// takes no locks (switching it off and on keeps an external thread pool and
/// replaces an owned one). Returns why the text cannot be split, or an empty
/// string.
static std::string scanAndCreateLocations(llvm::StringRef text,
                                          llvm::StringRef name,
                                          MLIRContext *context,
                                          TextLayout &layout,
                                          LocationTable &table) {
  unsigned numThreads = context->getNumThreads();
  unsigned numCreators = numThreads <= 2 ? 1 : uniquerShards;
  while (numCreators > numThreads)
    numCreators /= 2;
  StringAttr file = StringAttr::get(context, name);
  std::string why;
  std::thread scanner([&] {
    why = tessark::om::loader::scanText(
        text, layout, [&](std::vector<Position> positions) {
          LocationTable::Block block;
          block.creators.resize(positions.size());
          if (numCreators != 1)
            for (auto [i, position] : llvm::enumerate(positions))
              block.creators[i] = uniquerHash(file, position) % numCreators;
          block.positions = std::move(positions);
          table.append(std::move(block));
        });
    table.close();
  });
  auto create = [&](unsigned creator) {
    for (size_t index = 0;; ++index) {
      LocationTable::Block *block = table.wait(index);
      if (!block)
        return;
      for (size_t i = 0, e = block->positions.size(); i != e; ++i)
        if (block->creators[i] == creator)
          block->locations[i] = FileLineColLoc::get(
              file, block->positions[i].first, block->positions[i].second);
    }
  };
  if (numCreators == 1) {
    context->disableMultithreading();
    create(0);
    context->enableMultithreading();
  } else {
    std::vector<std::thread> creators;
    context->enterMultiThreadedExecution();
    for (unsigned creator = 1; creator < numCreators; ++creator)
      creators.emplace_back(create, creator);
    create(0);
    for (std::thread &thread : creators)
      thread.join();
    context->exitMultiThreadedExecution();
  }
  scanner.join();
  return why;
}

/// The second phase: parses the chunks that `bounds` delimit into blocks of
/// their own and gives their operations their locations in the file `name`,
/// on as many threads as the context's pool has (threads of our own: their
/// start and join order the work where ThreadSanitizer sees it; the pool
/// synchronizes inside libLLVM). When the text around the operations holds
/// more than whitespace, it is parsed on its own as well and must hold no
/// operation: what every chunk repeats must be alias definitions only,
/// whatever the scan took it for. Returns why the chunks cannot be used, or
/// an empty string.
static std::string parseChunks(const ChunkBuilder &builder,
                               const TextLayout &layout, llvm::StringRef name,
                               llvm::ArrayRef<size_t> bounds,
                               const LocationTable &table,
                               const ParserConfig &config,
                               std::vector<std::unique_ptr<Block>> &blocks) {
  MLIRContext *context = config.getContext();
  std::string chunkName = makeChunkName();
  StringAttr chunkAttr = StringAttr::get(context, chunkName);
  StringAttr file = StringAttr::get(context, name);
  size_t numChunks = bounds.size() - 1;
  blocks.resize(numChunks);
  // The text around the operations is the first task, the chunks follow.
  size_t first = layout.prefixMatters || layout.suffixMatters ? 0 : 1;
  size_t numTasks = numChunks + 1;
  std::atomic<size_t> nextTask(first);
  std::atomic<bool> failedChunk(false), failedAround(false);
  auto parse = [&](const std::string &chunk, Block *block) {
    llvm::SourceMgr chunkMgr;
    chunkMgr.AddNewSourceBuffer(
        llvm::MemoryBuffer::getMemBuffer(chunk, chunkName,
                                         /*RequiresNullTerminator=*/true),
        llvm::SMLoc());
    return parseAsmSourceFile(chunkMgr, block, config);
  };
  auto work = [&] {
    int64_t lineOffset;
    for (size_t task; !failedChunk && (task = nextTask++) < numTasks;) {
      if (task == 0) {
        Block around;
        if (failed(parse(builder.chunk(0, 0, lineOffset), &around)) ||
            !around.empty())
          failedChunk = failedAround = true;
        continue;
      }
      size_t i = task - 1;
      blocks[i] = std::make_unique<Block>();
      if (failed(parse(builder.chunk(bounds[i], bounds[i + 1], lineOffset),
                       blocks[i].get()))) {
        failedChunk = true;
        continue;
      }
      relocate(*blocks[i], chunkAttr, file, lineOffset, table);
    }
  };
  size_t numThreads =
      std::min<size_t>(context->getNumThreads(), numTasks - first);
  context->enterMultiThreadedExecution();
  runOnThreads(numThreads, work);
  context->exitMultiThreadedExecution();
  if (failedAround)
    return "operations outside the scanned ones";
  return failedChunk ? "a chunk did not parse" : "";
}

/// The third phase: parses the shell, the text without its operations, into
/// the module with its own attributes and location and an empty body.
/// Returns null when it does not parse so.
static OwningOpRef<ModuleOp> parseShell(const ChunkBuilder &builder,
                                        llvm::StringRef name,
                                        const ParserConfig &config) {
  std::string shell = builder.shell();
  llvm::SourceMgr shellMgr;
  shellMgr.AddNewSourceBuffer(
      llvm::MemoryBuffer::getMemBuffer(shell, name,
                                       /*RequiresNullTerminator=*/true),
      llvm::SMLoc());
  OwningOpRef<ModuleOp> module = parseSourceFile<ModuleOp>(shellMgr, config);
  if (!module)
    return {};
  // The generic form's empty region has no block.
  Region &region = module->getBodyRegion();
  if (region.empty())
    region.emplaceBlock();
  if (!region.hasOneBlock() || !region.front().empty())
    return {};
  return module;
}

/// The last phase: moves the chunks' operations into `module` in order;
/// when `verifyModule`, verifies the module without them first (its
/// attributes and the traits of its own), then with them.
static LogicalResult mergeAndVerify(ModuleOp module,
                                    std::vector<std::unique_ptr<Block>> &blocks,
                                    bool verifyModule) {
  if (verifyModule && failed(verify(module)))
    return failure();
  Block *body = module.getBody();
  for (std::unique_ptr<Block> &block : blocks)
    body->getOperations().splice(body->end(), block->getOperations());
  if (!verifyModule)
    return success();
  // A dialect's verifier of a module attribute may look at the operations:
  // such a module is verified as a whole.
  if (!module->getDiscardableAttrDictionary().empty())
    return verify(module);
  return verifyInParallel(module, module.getContext());
}

/// Parses the text in parallel; returns null, having reported nothing, when
/// the text is to be parsed serially.
static OwningOpRef<ModuleOp> parseInParallel(const llvm::MemoryBuffer &buffer,
                                             MLIRContext *context,
                                             const LoaderOptions &options,
                                             LoadReport &report) {
  llvm::StringRef text = buffer.getBuffer();
  llvm::StringRef name = buffer.getBufferIdentifier();
  TimingScope root =
      options.timing ? options.timing->nest("Parallel parse") : TimingScope();
  // The parser must not load dialects while other threads use the context.
  context->loadAllAvailableDialects();
  TimingScope phase = root.nest("Scan and locations");
  TextLayout layout;
  LocationTable table;
  if (std::string why =
          scanAndCreateLocations(text, name, context, layout, table);
      !why.empty()) {
    report.serialReason = why;
    return {};
  }
  std::vector<size_t> bounds = chunkBounds(layout, context, options);
  if (bounds.size() < 3) {
    report.serialReason = "a single chunk";
    return {};
  }

  // Any diagnostic leaves the text to the serial parse, which reports it.
  std::atomic<bool> diagnosed(false);
  ScopedDiagnosticHandler capture(context, [&](Diagnostic &) {
    diagnosed = true;
    return success();
  });
  ChunkBuilder builder(text, layout);
  ParserConfig config(context, /*verifyAfterParse=*/false);
  phase = root.nest("Chunks");
  std::vector<std::unique_ptr<Block>> blocks;
  std::string why =
      parseChunks(builder, layout, name, bounds, table, config, blocks);
  if (!why.empty() || diagnosed) {
    report.serialReason = why.empty() ? "a chunk did not parse" : why;
    return {};
  }
  phase = root.nest("Merge");
  OwningOpRef<ModuleOp> module = parseShell(builder, name, config);
  if (!module || diagnosed) {
    report.serialReason = "the module wrapper did not parse";
    return {};
  }
  phase = root.nest("Verify");
  if (failed(mergeAndVerify(*module, blocks, options.verifyAfterParse)) ||
      diagnosed) {
    report.serialReason = "the module did not verify";
    return {};
  }
  report.parallel = true;
  report.chunks = blocks.size();
  return module;
}

/// Loads without a retry.
static OwningOpRef<ModuleOp>
loadOnce(const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
         MLIRContext *context, const LoaderOptions &options,
         LoadReport &report) {
  const llvm::MemoryBuffer *buffer =
      sourceMgr->getMemoryBuffer(sourceMgr->getMainFileID());
  if (mlir::isBytecode(*buffer))
    report.serialReason = "bytecode";
  else if (!context->isMultithreadingEnabled())
    report.serialReason = "threading is disabled";
  else if (buffer->getBufferSize() < options.parallelThreshold)
    report.serialReason = "a small input";
  else if (OwningOpRef<ModuleOp> module =
               parseInParallel(*buffer, context, options, report))
    return module;
  return parseSourceFile<ModuleOp>(
      sourceMgr, ParserConfig(context, options.verifyAfterParse));
}

OwningOpRef<ModuleOp>
tessark::om::loadModule(const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
                        MLIRContext *context, const LoaderOptions &options,
                        LoadReport *report) {
  LoadReport local;
  LoadReport &result = report ? *report : local;
  result = LoadReport();
  if (!options.retrySeriallyOnFailure || !context->isMultithreadingEnabled())
    return loadOnce(sourceMgr, context, options, result);

  // The diagnostics of the first attempt are held back until it is known
  // whether they are the ones to report.
  std::vector<Diagnostic> held;
  OwningOpRef<ModuleOp> module;
  {
    ScopedDiagnosticHandler hold(context, [&](Diagnostic &diag) {
      held.push_back(std::move(diag));
      return success();
    });
    module = loadOnce(sourceMgr, context, options, result);
  }
  if (module) {
    for (Diagnostic &diag : held)
      context->getDiagEngine().emit(std::move(diag));
    return module;
  }
  held.clear();
  std::string firstReason = std::move(result.serialReason);
  result = LoadReport();
  context->disableMultithreading();
  module = loadOnce(sourceMgr, context, options, result);
  context->enableMultithreading();
  result.serialReason = std::move(firstReason);
  result.retriedSerially = true;
  return module;
}

OwningOpRef<ModuleOp> tessark::om::loadModule(llvm::StringRef path,
                                              MLIRContext &context,
                                              const LoaderOptions &options,
                                              LoadReport *report) {
  std::string message;
  std::unique_ptr<llvm::MemoryBuffer> buffer = openInputFile(path, &message);
  if (!buffer) {
    emitError(FileLineColLoc::get(&context, path, 0, 0), message);
    if (report)
      *report = LoadReport();
    return {};
  }
  auto sourceMgr = std::make_shared<llvm::SourceMgr>();
  sourceMgr->AddNewSourceBuffer(std::move(buffer), llvm::SMLoc());
  return loadModule(sourceMgr, &context, options, report);
}

//===----------------------------------------------------------------------===//
// Lazy bytecode
//===----------------------------------------------------------------------===//

/// The version and producer that the header of bytecode `buffer` names, as
/// MLIR's reader notes them on its diagnostics; empty when unreadable.
static std::string bytecodeOrigin(llvm::StringRef buffer) {
  // The magic number, a variable-width version and the producer's name.
  if (!buffer.consume_front("ML\xEFR") || buffer.empty())
    return "";
  unsigned char first = buffer.front();
  unsigned length = first == 0 ? 9 : llvm::countr_zero(first) + 1;
  if (buffer.size() < length)
    return "";
  uint64_t version = 0;
  if (first == 0) {
    for (unsigned i = 8; i >= 1; --i)
      version = version << 8 | static_cast<unsigned char>(buffer[i]);
  } else {
    for (unsigned i = length; i-- > 0;)
      version = version << 8 | static_cast<unsigned char>(buffer[i]);
    version >>= length;
  }
  buffer = buffer.drop_front(length);
  size_t end = buffer.find('\0');
  if (end == llvm::StringRef::npos)
    return "";
  return ("in bytecode version " + llvm::Twine(version) +
          " produced by: " + buffer.take_front(end))
      .str();
}

struct LazyModule::Impl {
  ~Impl() {
    // The reader's operations that were never materialized are dropped with
    // the module.
    module = nullptr;
    reader.reset();
  }

  LogicalResult verifyModuleItself();
  LogicalResult verifyLoaded(llvm::ArrayRef<Operation *> ops);
  /// Notes the bytecode's origin on what is reported while it lives, as
  /// MLIR's reader does on what it reports.
  ScopedDiagnosticHandler noteOrigin(MLIRContext *context) {
    return ScopedDiagnosticHandler(context, [this](Diagnostic &diag) {
      if (!origin.empty())
        diag.attachNote() << origin;
      return failure();
    });
  }

  std::shared_ptr<llvm::SourceMgr> sourceMgr;
  std::unique_ptr<ParserConfig> config;
  std::unique_ptr<BytecodeReader> reader;
  llvm::DenseMap<StringAttr, Operation *> symbols;
  llvm::DenseSet<Operation *> visited;
  OwningOpRef<ModuleOp> module;
  size_t numLoaded = 0;
  std::string origin;
  bool loadedAll = false, verifiedModule = false;
};

LazyModule::LazyModule(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}
LazyModule::~LazyModule() = default;

std::unique_ptr<LazyModule>
LazyModule::open(const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
                 MLIRContext *context) {
  auto impl = std::make_unique<Impl>();
  impl->sourceMgr = sourceMgr;
  impl->config =
      std::make_unique<ParserConfig>(context, /*verifyAfterParse=*/false);
  const llvm::MemoryBuffer *buffer =
      sourceMgr->getMemoryBuffer(sourceMgr->getMainFileID());
  impl->origin = bytecodeOrigin(buffer->getBuffer());
  impl->reader = std::make_unique<BytecodeReader>(
      buffer->getMemBufferRef(), *impl->config, /*lazyLoad=*/true, sourceMgr);
  Block block;
  // The callback tells what to read at once: the module, not what is
  // isolated inside it.
  if (failed(impl->reader->readTopLevel(
          &block, [](Operation *op) { return isa<ModuleOp>(op); })))
    return nullptr;
  impl->module = detail::constructContainerOpForParserIfNecessary<ModuleOp>(
      &block, context,
      FileLineColLoc::get(context, buffer->getBufferIdentifier(), 0, 0));
  if (!impl->module)
    return nullptr;
  return std::unique_ptr<LazyModule>(new LazyModule(std::move(impl)));
}

ModuleOp LazyModule::getModule() { return *impl->module; }

size_t LazyModule::getNumLoaded() const { return impl->numLoaded; }

size_t LazyModule::getNumTopLevel() const {
  ModuleOp moduleOp = *impl->module;
  return moduleOp.getBody()->getOperations().size();
}

/// Calls `fn` with the root of every symbol reference that `op` or an
/// operation inside it holds, in attributes, properties or types.
static void forEachSymbolUse(Operation *op,
                             llvm::function_ref<void(StringAttr)> fn) {
  auto walkType = [&](Type type) {
    type.walk([&](SymbolRefAttr ref) { fn(ref.getRootReference()); });
  };
  op->walk([&](Operation *inner) {
    auto walkAttr = [&](Attribute attr) {
      if (attr)
        attr.walk([&](SymbolRefAttr ref) { fn(ref.getRootReference()); });
    };
    walkAttr(inner->getDiscardableAttrDictionary());
    walkAttr(inner->getPropertiesAsAttribute());
    for (Type type : inner->getResultTypes())
      walkType(type);
    for (Region &region : inner->getRegions())
      for (Block &block : region)
        for (BlockArgument arg : block.getArguments())
          walkType(arg.getType());
  });
}

LogicalResult LazyModule::loadClosure(llvm::StringRef className) {
  if (impl->loadedAll)
    return success();
  ModuleOp moduleOp = *impl->module;
  // Top-level symbols by name; duplicates are reported as the symbol table's
  // verifier does.
  llvm::DenseMap<StringAttr, Operation *> &symbols = impl->symbols;
  if (symbols.empty()) {
    ScopedDiagnosticHandler note = impl->noteOrigin(moduleOp.getContext());
    llvm::DenseMap<StringAttr, Location> seen;
    for (Operation &op : *moduleOp.getBody()) {
      auto nameAttr =
          op.getAttrOfType<StringAttr>(SymbolTable::getSymbolAttrName());
      if (!nameAttr)
        continue;
      auto [it, inserted] = seen.try_emplace(nameAttr, op.getLoc());
      if (!inserted)
        return op.emitError()
            .append("redefinition of symbol named '", nameAttr.getValue(), "'")
            .attachNote(it->second)
            .append("see existing symbol definition here");
      symbols[nameAttr] = &op;
    }
  }

  SmallVector<Operation *> worklist, reached;
  auto enqueue = [&](StringAttr name) {
    auto it = symbols.find(name);
    if (it != symbols.end() && impl->visited.insert(it->second).second)
      worklist.push_back(it->second);
  };
  enqueue(StringAttr::get(moduleOp.getContext(), className));
  while (!worklist.empty()) {
    Operation *op = worklist.pop_back_val();
    reached.push_back(op);
    if (impl->reader->isMaterializable(op)) {
      if (failed(
              impl->reader->materialize(op, [](Operation *) { return true; })))
        return failure();
      ++impl->numLoaded;
    }
    // What a body names is reached; what a path names is data to the
    // evaluation, which never enters it.
    if (op->getNumRegions() != 0)
      forEachSymbolUse(op, enqueue);
  }
  // The module is verified first, as mlir::verify verifies an operation
  // before what it holds.
  ScopedDiagnosticHandler note = impl->noteOrigin(moduleOp.getContext());
  if (failed(impl->verifyModuleItself()))
    return failure();
  return impl->verifyLoaded(reached);
}

/// What mlir::verify checks of the module operation itself, before its
/// operations: its dialect attributes and its own invariants (the unique
/// symbol names of its body are checked where the symbols are collected).
LogicalResult LazyModule::Impl::verifyModuleItself() {
  if (verifiedModule)
    return success();
  Operation *op = *module;
  for (NamedAttribute attr : op->getDiscardableAttrDictionary())
    if (Dialect *dialect = attr.getNameDialect())
      if (failed(dialect->verifyOperationAttribute(op, attr)))
        return failure();
  if (failed(op->getName().verifyInvariants(op)))
    return failure();
  verifiedModule = true;
  return success();
}

LogicalResult LazyModule::Impl::verifyLoaded(llvm::ArrayRef<Operation *> ops) {
  for (Operation *op : ops)
    if (failed(verify(op)))
      return failure();
  SymbolTableCollection symbolTables;
  for (Operation *op : ops) {
    WalkResult result = op->walk([&](SymbolUserOpInterface user) {
      return failed(user.verifySymbolUses(symbolTables))
                 ? WalkResult::interrupt()
                 : WalkResult::advance();
    });
    if (result.wasInterrupted())
      return failure();
  }
  return success();
}

LogicalResult LazyModule::loadAll() {
  if (impl->loadedAll)
    return success();
  impl->loadedAll = true;
  if (failed(impl->reader->finalize()))
    return failure();
  impl->numLoaded = getNumTopLevel();
  ScopedDiagnosticHandler note = impl->noteOrigin(impl->module->getContext());
  return verify(*impl->module);
}
