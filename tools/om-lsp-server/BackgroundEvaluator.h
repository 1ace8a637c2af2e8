//===- BackgroundEvaluator.h - Evaluation while the user types --*- C++ -*-===//
//
// Evaluates the classes of a document on a thread of its own and turns the
// evaluation errors into diagnostics. A job owns a copy of the text and
// parses it into a context of its own, so that nothing it touches is shared
// with the thread that answers requests; a new version of a document cancels
// the job of the old one through the evaluator's cancellation hook.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_LSP_BACKGROUNDEVALUATOR_H
#define TESSARK_OM_LSP_BACKGROUNDEVALUATOR_H

#include "mlir/IR/DialectRegistry.h"
#include "llvm/Support/LSP/Protocol.h"
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessark::omlsp {

class BackgroundEvaluator {
public:
  /// `done` is called on the evaluating thread after a job finished
  /// uncancelled; its results wait in `take`.
  using DoneCallback =
      std::function<void(const llvm::lsp::URIForFile &uri, int64_t version)>;
  BackgroundEvaluator(const mlir::DialectRegistry &registry, DoneCallback done);
  /// Cancels the running job and waits for the thread.
  ~BackgroundEvaluator();

  /// Evaluates version `version` of `uri`, cancelling the job of an earlier
  /// version.
  void schedule(const llvm::lsp::URIForFile &uri, int64_t version,
                std::string text);
  /// Cancels the jobs of `uri` and forgets its results.
  void cancel(const llvm::lsp::URIForFile &uri);
  /// The diagnostics of version `version` of `uri`, once.
  std::optional<std::vector<llvm::lsp::Diagnostic>>
  take(const llvm::lsp::URIForFile &uri, int64_t version);

  /// The most diagnostics one document gets from evaluation.
  static constexpr size_t kMaxDiagnostics = 100;
  /// The most notes one of them keeps.
  static constexpr size_t kMaxNotes = 10;

private:
  struct Job {
    llvm::lsp::URIForFile uri;
    int64_t version;
    std::string text;
    std::shared_ptr<std::atomic<bool>> cancelled;
  };
  void run();
  std::optional<std::vector<llvm::lsp::Diagnostic>> evaluate(const Job &job);

  const mlir::DialectRegistry &registry;
  DoneCallback done;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> pending;
  /// The cancellation flag and document of the running job.
  std::shared_ptr<std::atomic<bool>> runningCancelled;
  std::string runningFile;
  bool stopping = false;
  std::map<std::string, std::pair<int64_t, std::vector<llvm::lsp::Diagnostic>>>
      results;
  std::thread thread;
};

} // namespace tessark::omlsp

#endif // TESSARK_OM_LSP_BACKGROUNDEVALUATOR_H
