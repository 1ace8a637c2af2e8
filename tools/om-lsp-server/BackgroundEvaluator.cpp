//===- BackgroundEvaluator.cpp - Evaluation while the user types ----------===//

#include "BackgroundEvaluator.h"
#include "Document.h"

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "om/Evaluator/Engine.h"
#include "om/Evaluator/Parameters.h"
#include "om/OMOps.h"
#include "llvm/Support/SourceMgr.h"
#include <set>

using namespace mlir;
using namespace tessark;
using namespace tessark::omlsp;
namespace lsp = llvm::lsp;

// Feeds one worker thread from a queue of document versions. schedule and cancel edit the queue,
// the stored results and the running job's flag under a single mutex; run takes a job, drops the
// mutex while evaluate parses and instantiates, then stores the outcome by file name and calls the
// callback, after which take hands it out for the matching version. The thread is the last member
// declared, so the mutex, queue and flags exist before the worker starts in this initializer list.
// The registry is held by reference and must outlive the object.
BackgroundEvaluator::BackgroundEvaluator(const DialectRegistry &registry,
                                         DoneCallback done)
    : registry(registry), done(std::move(done)), thread([this] { run(); }) {}

BackgroundEvaluator::~BackgroundEvaluator() {
  {
    // Setting the flag under the mutex keeps the worker from missing it between testing its wait
    // condition and going to sleep. The running job stops where evaluate next polls its flag, so
    // the join below can last until then.
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
    pending.clear();
    if (runningCancelled)
      *runningCancelled = true;
  }
  wake.notify_all();
  thread.join();
}

void BackgroundEvaluator::schedule(const lsp::URIForFile &uri, int64_t version,
                                   std::string text) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Dropping the queued job of the same document leaves at most one per URI. If versions 3, 4
    // and 5 arrive while another document is evaluated, 5 is the one that runs.
    llvm::erase_if(pending, [&](const Job &job) { return job.uri == uri; });
    if (runningCancelled && runningFile == uri.file())
      *runningCancelled = true;
    results.erase(uri.file().str());
    pending.push_back({uri, version, std::move(text),
                       std::make_shared<std::atomic<bool>>(false)});
  }
  wake.notify_all();
}

void BackgroundEvaluator::cancel(const lsp::URIForFile &uri) {
  std::lock_guard<std::mutex> lock(mutex);
  llvm::erase_if(pending, [&](const Job &job) { return job.uri == uri; });
  if (runningCancelled && runningFile == uri.file())
    *runningCancelled = true;
  results.erase(uri.file().str());
}

std::optional<std::vector<lsp::Diagnostic>>
BackgroundEvaluator::take(const lsp::URIForFile &uri, int64_t version) {
  std::lock_guard<std::mutex> lock(mutex);
  auto it = results.find(uri.file().str());
  // A result of another version stays stored; it goes when schedule or cancel erases it or a later
  // job overwrites it.
  if (it == results.end() || it->second.first != version)
    return std::nullopt;
  std::vector<lsp::Diagnostic> diagnostics = std::move(it->second.second);
  results.erase(it);
  return diagnostics;
}

void BackgroundEvaluator::run() {
  std::unique_lock<std::mutex> lock(mutex);
  while (true) {
    wake.wait(lock, [&] { return stopping || !pending.empty(); });
    if (stopping)
      return;
    Job job = std::move(pending.front());
    pending.pop_front();
    // Published before the mutex is released, so that schedule and cancel can reach the flag
    // during evaluation. The shared pointer keeps the flag alive for both sides.
    runningCancelled = job.cancelled;
    runningFile = job.uri.file().str();
    lock.unlock();
    std::optional<std::vector<lsp::Diagnostic>> diagnostics = evaluate(job);
    lock.lock();
    runningCancelled.reset();
    runningFile.clear();
    // The flag is read again with the mutex held because a cancel may arrive after evaluate made
    // its last check. A cancel that comes after the store below erases the entry instead.
    if (!diagnostics || *job.cancelled)
      continue;
    results[job.uri.file().str()] = {job.version, std::move(*diagnostics)};
    lock.unlock();
    // Called without the mutex, since a callback that calls take would otherwise lock it twice on
    // this thread.
    done(job.uri, job.version);
    lock.lock();
  }
}

std::optional<std::vector<lsp::Diagnostic>>
BackgroundEvaluator::evaluate(const Job &job) {
  MLIRContext context(registry, MLIRContext::Threading::DISABLED);
  context.allowUnregisteredDialects();
  std::vector<lsp::Diagnostic> diagnostics;
  // Shared by the chunks and classes of the job: two classes that instantiate the same failing
  // class report the same position and message, and the second report is dropped.
  std::set<std::pair<std::string, std::string>> seen;
  size_t dropped = 0;
  std::atomic<bool> &cancelled = *job.cancelled;
  om::evaluator::EvaluatorOptions options;
  options.cancelRequested = [&] { return cancelled.load(); };

  for (ChunkText chunk : splitChunks(job.text)) {
    llvm::SourceMgr sourceMgr;
    sourceMgr.AddNewSourceBuffer(
        llvm::MemoryBuffer::getMemBuffer(chunk.text, job.uri.file(),
                                         /*RequiresNullTerminator=*/false),
        llvm::SMLoc());
    DiagnosticConverter converter(job.uri, sourceMgr, chunk.firstLine);
    // Parser errors are the document's own diagnostics; the evaluation's are
    // collected once each.
    bool collecting = false;
    ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diag) {
      if (!collecting || cancelled)
        return success();
      lsp::Diagnostic converted =
          converter.convert(diag, "Evaluation", "om-eval");
      // Editors that show only the message still show the notes, as om-eval
      // prints them after the error; a long chain of them is cut short.
      if (converted.relatedInformation) {
        auto &notes = *converted.relatedInformation;
        // With 13 notes, more is 3: ten stay and the message ends with a line counting the other
        // three.
        size_t more = notes.size() > kMaxNotes ? notes.size() - kMaxNotes : 0;
        notes.resize(notes.size() - more);
        for (const lsp::DiagnosticRelatedInformation &note : notes)
          converted.message +=
              "\nnote: " + note.message + " (line " +
              std::to_string(note.location.range.start.line + 1) + ")";
        if (more)
          converted.message +=
              "\nnote: ... and " + std::to_string(more) + " more";
      }
      std::string where;
      llvm::raw_string_ostream(where) << converted.range.start.line << ':'
                                      << converted.range.start.character;
      if (!seen.insert({where, converted.message}).second)
        return success();
      if (diagnostics.size() >= kMaxDiagnostics) {
        ++dropped;
        return success();
      }
      diagnostics.push_back(std::move(converted));
      return success();
    });
    OwningOpRef<ModuleOp> module =
        parseSourceFile<ModuleOp>(sourceMgr, ParserConfig(&context));
    if (!module)
      continue;
    om::evaluator::Evaluator engine(*module, options);
    for (Operation &op : *module->getBody()) {
      if (cancelled)
        return std::nullopt;
      auto cls = dyn_cast<om::ClassOp>(op);
      if (!cls)
        continue;
      // Parameters are unknown (paths empty), as om-eval's --allow-unknown
      // makes them.
      om::evaluator::FormalParameters formals(cls);
      om::evaluator::ParameterBuilder builder(formals, options, cls.getLoc(),
                                              [](Diagnostic &) {});
      FailureOr<om::evaluator::ActualParameters> actuals = builder.finish(true);
      if (failed(actuals))
        continue;
      collecting = true;
      (void)engine.instantiate(cls, actuals->values, actuals->bytes);
      collecting = false;
    }
  }
  if (cancelled)
    return std::nullopt;
  // A nonzero count means the list already holds kMaxDiagnostics entries, so back() exists. The
  // closing entry borrows its range, which makes the list one longer than the limit.
  if (dropped) {
    lsp::Diagnostic more = diagnostics.back();
    more.message = std::to_string(dropped) + " more evaluation errors";
    more.relatedInformation.reset();
    more.severity = lsp::DiagnosticSeverity::Information;
    diagnostics.push_back(std::move(more));
  }
  return diagnostics;
}
