//===- Server.cpp - The object model language server ----------------------===//

#include "Server.h"
#include "BackgroundEvaluator.h"
#include "Document.h"

#include "llvm/ADT/StringMap.h"
#include "llvm/Support/LSP/Logging.h"
#include "llvm/Support/LSP/Protocol.h"
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

using namespace mlir;
using namespace tessark;
using namespace tessark::omlsp;
namespace lsp = llvm::lsp;
namespace json = llvm::json;

namespace {

/// The incoming messages: those a reader thread takes from stdin, and the
/// server's own notifications, one at a time in arrival order.
class MessageQueue {
public:
  // Runs on the reader thread and also from the evaluator's callback, so the message list is
  // touched under the mutex.
  void push(std::string message) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      messages.push_back(std::move(message));
    }
    // The lock is released by now, so the woken consumer does not at once block on a mutex still
    // held here.
    ready.notify_one();
  }
  // Closing does not discard anything: messages already queued can still be popped. The flag is
  // set under the mutex so that a consumer between testing its condition and going to sleep cannot
  // miss it.
  void close() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      closed = true;
    }
    ready.notify_one();
  }
  /// Waits for a message; fails once the input ended and all are read.
  LogicalResult pop(std::string &message) {
    std::unique_lock<std::mutex> lock(mutex);
    // The condition covers spurious wakeups as well as a push or close that happened before this
    // wait began.
    ready.wait(lock, [&] { return closed || !messages.empty(); });
    // An empty queue at this point means it was closed. With two messages queued before `close`,
    // two pops succeed and the third fails.
    if (messages.empty())
      return failure();
    message = std::move(messages.front());
    messages.pop_front();
    return success();
  }
  // Does not wait. An open queue that is merely empty is not at its end, so the transport goes on
  // to `pop` and blocks there.
  bool atEnd() {
    std::lock_guard<std::mutex> lock(mutex);
    return closed && messages.empty();
  }

private:
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::string> messages;
  bool closed = false;
};

// Puts the queue where the transport expects an input stream. Client messages and evaluator
// notifications are thus dispatched by the one thread that runs the transport, which is why the
// server's document table has no lock.
class QueueInput : public lsp::JSONTransportInput {
public:
  explicit QueueInput(std::shared_ptr<MessageQueue> queue)
      : queue(std::move(queue)) {}
  // A read error on stdin ends the reader's loop and closes the queue, so it shows up here as end
  // of input.
  bool hasError() const override { return false; }
  bool isEndOfInput() const override { return queue->atEnd(); }
  // Both read styles pop a whole message, because the reader thread has already removed the
  // framing.
  LogicalResult readDelimitedMessage(std::string &json) override {
    return queue->pop(json);
  }
  LogicalResult readStandardMessage(std::string &json) override {
    return queue->pop(json);
  }

private:
  std::shared_ptr<MessageQueue> queue;
};

/// Reads stdin into `queue` on a thread of its own until the input ends. The
/// thread is detached: at exit it may still wait on stdin, and it owns its
/// share of the queue.
void startReader(std::shared_ptr<MessageQueue> queue,
                 lsp::JSONStreamStyle style) {
  // The lambda copies the shared pointer, which keeps the queue alive for this thread even after
  // `runServer` has returned.
  std::thread([queue, style] {
    lsp::JSONTransportInputOverFile input(stdin, style);
    while (!input.isEndOfInput() && !input.hasError()) {
      std::string message;
      // A failed read pushes nothing; the loop condition then decides whether the input ended or
      // another read follows.
      if (succeeded(input.readMessage(message)))
        queue->push(std::move(message));
    }
    // Wakes a consumer blocked in `pop`; without it the transport would wait forever after stdin
    // ends.
    queue->close();
  }).detach();
}

} // namespace

namespace tessark::omlsp {
/// The parameters of a message, as they came.
struct RawParams {
  // Starts as JSON null. The struct is in a named namespace together with its `fromJSON`, so that
  // argument-dependent lookup finds the conversion from the message handler's templates.
  json::Value value = nullptr;
};
// Accepts any JSON, so the handlers that take `RawParams` must check the shape of the value
// themselves.
static bool fromJSON(const json::Value &value, RawParams &result, json::Path) {
  result.value = value;
  return true;
}
} // namespace tessark::omlsp

namespace {

// Used both to register the handler and to build the evaluator's message; the two must agree or
// results would not reach `onEvaluated`.
constexpr llvm::StringLiteral kEvaluatedMethod = "om/evaluated";

// Holds the diagnostics of parsing and verifying apart from those of evaluation, so that `publish`
// can send them again with or without evaluation results.
struct OpenDocument {
  std::unique_ptr<Document> document;
  std::vector<lsp::Diagnostic> diagnostics;
};

class Server {
public:
  // The handlers are bound to `this`, so the server must stay alive and in place while the
  // transport dispatches messages. The evaluator starts last, when its notification already has a
  // handler.
  Server(const DialectRegistry &registry, lsp::MessageHandler &handler,
         std::shared_ptr<MessageQueue> queue, bool evaluate)
      : registry(registry), evaluate(evaluate), queue(queue),
        publishDiagnostics(
            handler.outgoingNotification<lsp::PublishDiagnosticsParams>(
                "textDocument/publishDiagnostics")) {
    handler.method("initialize", this, &Server::onInitialize);
    handler.notification("initialized", this, &Server::onInitialized);
    handler.method("shutdown", this, &Server::onShutdown);
    handler.notification("textDocument/didOpen", this, &Server::onOpen);
    handler.notification("textDocument/didChange", this, &Server::onChange);
    handler.notification("textDocument/didClose", this, &Server::onClose);
    handler.notification("workspace/didChangeConfiguration", this,
                         &Server::onConfiguration);
    handler.notification(kEvaluatedMethod, this, &Server::onEvaluated);
    handler.method("textDocument/hover", this, &Server::onHover);
    handler.method("textDocument/definition", this, &Server::onDefinition);
    handler.method("textDocument/references", this, &Server::onReferences);
    handler.method("textDocument/documentSymbol", this,
                   &Server::onDocumentSymbol);
    handler.method("textDocument/completion", this, &Server::onCompletion);
    handler.method("textDocument/prepareRename", this,
                   &Server::onPrepareRename);
    handler.method("textDocument/rename", this, &Server::onRename);
    handler.method("textDocument/inlayHint", this, &Server::onInlayHint);
    if (evaluate)
      startEvaluator();
  }

  // Read by `runServer` once the transport stops, to tell an orderly exit from one without a
  // shutdown request.
  bool shutdownRequested = false;

private:
  // The callback reports just a URI and a version through the queue. The diagnostics stay with the
  // evaluator until `onEvaluated` takes them on the message thread.
  void startEvaluator() {
    // A local copy lets the callback own a share of the queue instead of capturing `this`.
    std::shared_ptr<MessageQueue> queue = this->queue;
    evaluator = std::make_unique<BackgroundEvaluator>(
        registry, [queue](const lsp::URIForFile &uri, int64_t version) {
          json::Object params{{"uri", uri.uri()}, {"version", version}};
          json::Object message{{"jsonrpc", "2.0"},
                               {"method", kEvaluatedMethod},
                               {"params", std::move(params)}};
          std::string text;
          llvm::raw_string_ostream(text) << json::Value(std::move(message));
          queue->push(std::move(text));
        });
  }

  // Acts on a change only, so a client that resends the same configuration does not restart the
  // evaluator or republish diagnostics.
  void setEvaluate(bool on) {
    if (on == evaluate)
      return;
    evaluate = on;
    if (!on) {
      // An evaluation notice may still be waiting in the queue; `onEvaluated` drops it because the
      // evaluator is null.
      evaluator.reset();
      // Clear the evaluation's diagnostics.
      for (auto &entry : documents)
        publish(entry.second, {});
      return;
    }
    startEvaluator();
    // The new evaluator has been given no text yet, so the open documents are scheduled now
    // instead of at their next edit.
    for (auto &entry : documents)
      evaluator->schedule(entry.second.document->getURI(),
                          entry.second.document->getVersion(),
                          entry.second.document->getText().str());
  }

  // Accepts `{"evaluate": false}` as well as `{"om": {"evaluate": false}}`, and the outer flag
  // wins if both are present. A null pointer, a non-object or a missing flag gives nullopt, which
  // callers take as "leave the setting alone".
  static std::optional<bool> evaluateSetting(const json::Value *settings) {
    const json::Object *object = settings ? settings->getAsObject() : nullptr;
    if (!object)
      return std::nullopt;
    if (std::optional<bool> on = object->getBoolean("evaluate"))
      return on;
    if (const json::Object *om = object->getObject("om"))
      return om->getBoolean("evaluate");
    return std::nullopt;
  }

  void onInitialize(const RawParams &raw, lsp::Callback<json::Value> reply) {
    const json::Value &params = raw.value;
    lsp::ClientCapabilities capabilities;
    if (const json::Object *object = params.getAsObject()) {
      if (const json::Value *caps = object->get("capabilities")) {
        // The result of the conversion is ignored, so capabilities that do not parse do not make
        // initialization fail.
        json::Path::Root root;
        (void)fromJSON(*caps, capabilities, root);
      }
      // A flag sent by the client overrides the one the server was started with.
      if (std::optional<bool> on =
              evaluateSetting(object->get("initializationOptions")))
        setEvaluate(*on);
    }
    // The trigger characters include those that `Scanner::completionContext` looks for: `@` before
    // a name, `[` and `"` before a field, and the space after `om.path_create`.
    json::Object completion{{"allCommitCharacters", {"\t", ";", ",", ".", "="}},
                            {"resolveProvider", false},
                            {"triggerCharacters",
                             {".", "%", "^", "!", "#", "(", ",", "<", ":", "[",
                              " ", "\"", "/", "@"}}};
    // Incremental sync means that changes arrive as edits, which `onChange` applies to the stored
    // text. Document symbols are offered just to clients that accept the hierarchical form, since
    // that is the form `onDocumentSymbol` replies with.
    json::Object serverCaps{
        {"textDocumentSync",
         json::Object{{"openClose", true},
                      {"change", int(lsp::TextDocumentSyncKind::Incremental)},
                      {"save", true}}},
        {"completionProvider", std::move(completion)},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"hoverProvider", true},
        {"documentSymbolProvider", capabilities.hierarchicalDocumentSymbol},
        {"renameProvider", json::Object{{"prepareProvider", true}}},
        {"inlayHintProvider", true}};
    reply(json::Object{{"serverInfo", json::Object{{"name", "om-lsp-server"},
                                                   {"version", "0.1.0"}}},
                       {"capabilities", std::move(serverCaps)}});
  }
  void onInitialized(const lsp::InitializedParams &) {}
  // Drops the evaluator but keeps the documents, so requests that still arrive can be answered.
  // The process goes on until the transport stops.
  void onShutdown(const lsp::NoParams &, lsp::Callback<std::nullptr_t> reply) {
    shutdownRequested = true;
    evaluator.reset();
    reply(nullptr);
  }

  void onConfiguration(const RawParams &raw) {
    const json::Value &params = raw.value;
    const json::Object *object = params.getAsObject();
    if (!object)
      return;
    if (std::optional<bool> on = evaluateSetting(object->get("settings")))
      setEvaluate(*on);
  }

  // A publication replaces all that the client showed for the URI, so the parser's diagnostics are
  // sent again each time, followed by the evaluation's. An empty `evaluation` therefore removes
  // earlier evaluation results.
  void publish(const OpenDocument &open,
               std::vector<lsp::Diagnostic> evaluation) {
    lsp::PublishDiagnosticsParams params(open.document->getURI(),
                                         open.document->getVersion());
    params.diagnostics = open.diagnostics;
    for (lsp::Diagnostic &diag : evaluation)
      params.diagnostics.push_back(std::move(diag));
    publishDiagnostics(params);
  }

  // Shared by open and change: builds a new document for the whole text, publishes its parser
  // diagnostics at once and leaves evaluation to follow later.
  void update(const lsp::URIForFile &uri, std::string text, int64_t version) {
    // Creates the entry on first open and reuses it afterwards. The key is the file path, as in
    // the other lookups.
    OpenDocument &open = documents[uri.file()];
    // The old version is kept alive until the new one is built, because the constructor reads its
    // completion summary.
    std::unique_ptr<Document> previous = std::move(open.document);
    // The constructor reports into this same vector, so the errors of the previous version must be
    // gone first.
    open.diagnostics.clear();
    open.document = std::make_unique<Document>(
        registry, uri, text, version, open.diagnostics, previous.get());
    previous.reset();
    publish(open, {});
    // The text is moved here, after its last other use; the document was built from it above.
    if (evaluator)
      evaluator->schedule(uri, version, std::move(text));
  }

  void onOpen(const lsp::DidOpenTextDocumentParams &params) {
    update(params.textDocument.uri, params.textDocument.text,
           params.textDocument.version);
  }
  // Changes to a document that is not open are ignored, as there is no text to apply them to.
  void onChange(const lsp::DidChangeTextDocumentParams &params) {
    auto it = documents.find(params.textDocument.uri.file());
    if (it == documents.end())
      return;
    // Edits a copy, so a change that cannot be applied leaves the stored document as it was. The
    // copy also outlives the old document, which `update` destroys.
    std::string text = it->second.document->getText().str();
    if (failed(lsp::TextDocumentContentChangeEvent::applyTo(
            params.contentChanges, text))) {
      lsp::Logger::error("Failed to update '{0}'",
                         params.textDocument.uri.file());
      return;
    }
    update(params.textDocument.uri, std::move(text),
           params.textDocument.version);
  }
  // Cancels the evaluation before forgetting the document, then publishes an empty list, which
  // clears the client's markers.
  void onClose(const lsp::DidCloseTextDocumentParams &params) {
    if (evaluator)
      evaluator->cancel(params.textDocument.uri);
    if (!documents.erase(params.textDocument.uri.file()))
      return;
    lsp::PublishDiagnosticsParams clear(params.textDocument.uri, -1);
    publishDiagnostics(clear);
  }
  // Arrives through the queue like a client notification, so it can use `documents` without a
  // lock. It may be late: the document may have been edited or closed since, or evaluation turned
  // off.
  void onEvaluated(const RawParams &raw) {
    const json::Value &params = raw.value;
    const json::Object *object = params.getAsObject();
    if (!object || !evaluator)
      return;
    std::optional<llvm::StringRef> uriText = object->getString("uri");
    std::optional<int64_t> version = object->getInteger("version");
    if (!uriText || !version)
      return;
    llvm::Expected<lsp::URIForFile> uri = lsp::URIForFile::fromURI(*uriText);
    if (!uri) {
      // An `Expected` in the error state must have its error consumed before it is destroyed, or
      // LLVM aborts in checked builds.
      llvm::consumeError(uri.takeError());
      return;
    }
    // If version 3 was evaluated but the document is now at version 4, the result is dropped
    // below, and the evaluation scheduled with version 4 reports in its turn.
    std::optional<std::vector<lsp::Diagnostic>> diagnostics =
        evaluator->take(*uri, *version);
    auto it = documents.find(uri->file());
    // Only the results of the current version are shown; those of an empty
    // evaluation add nothing to what was published with the text.
    if (!diagnostics || it == documents.end() ||
        it->second.document->getVersion() != *version || diagnostics->empty())
      return;
    publish(it->second, std::move(*diagnostics));
  }

  // The pointer is borrowed from `documents` and is valid until the next change or close of that
  // file; handlers use it at once and do not keep it.
  Document *find(const lsp::URIForFile &uri) {
    auto it = documents.find(uri.file());
    return it == documents.end() ? nullptr : it->second.document.get();
  }

  // A request needs a reply even if its document is not open. This and the other query handlers
  // then answer with an empty result, while the rename handlers answer with an error.
  void onHover(const lsp::TextDocumentPositionParams &params,
               lsp::Callback<std::optional<lsp::Hover>> reply) {
    Document *doc = find(params.textDocument.uri);
    reply(doc ? doc->hover(params.position) : std::nullopt);
  }
  void onDefinition(const lsp::TextDocumentPositionParams &params,
                    lsp::Callback<std::vector<lsp::Location>> reply) {
    std::vector<lsp::Location> locations;
    if (Document *doc = find(params.textDocument.uri))
      doc->definition(params.position, locations);
    reply(std::move(locations));
  }
  void onReferences(const lsp::ReferenceParams &params,
                    lsp::Callback<std::vector<lsp::Location>> reply) {
    std::vector<lsp::Location> locations;
    if (Document *doc = find(params.textDocument.uri))
      doc->references(params.position, params.context.includeDeclaration,
                      locations);
    reply(std::move(locations));
  }
  void onDocumentSymbol(const lsp::DocumentSymbolParams &params,
                        lsp::Callback<std::vector<lsp::DocumentSymbol>> reply) {
    std::vector<lsp::DocumentSymbol> symbols;
    if (Document *doc = find(params.textDocument.uri))
      doc->documentSymbols(symbols);
    reply(std::move(symbols));
  }
  void onCompletion(const lsp::CompletionParams &params,
                    lsp::Callback<lsp::CompletionList> reply) {
    Document *doc = find(params.textDocument.uri);
    reply(doc ? doc->completion(params.position) : lsp::CompletionList());
  }
  void onInlayHint(const lsp::InlayHintsParams &params,
                   lsp::Callback<std::vector<lsp::InlayHint>> reply) {
    std::vector<lsp::InlayHint> hints;
    if (Document *doc = find(params.textDocument.uri))
      doc->inlayHints(params.range, hints);
    reply(std::move(hints));
  }

  /// The document and position of a request that has them.
  llvm::Expected<std::pair<Document *, lsp::Position>>
  positionOf(const json::Value &params) {
    // Reads just the document and position, so the same helper serves rename requests, whose
    // parameters carry more than that.
    lsp::TextDocumentPositionParams position;
    json::Path::Root root;
    if (!fromJSON(params, position, root))
      return llvm::make_error<lsp::LSPError>("invalid position parameters",
                                             lsp::ErrorCode::InvalidParams);
    Document *doc = find(position.textDocument.uri);
    if (!doc)
      return llvm::make_error<lsp::LSPError>("document is not open",
                                             lsp::ErrorCode::InvalidParams);
    return std::make_pair(doc, position.position);
  }

  // Replies null if nothing at the position can be renamed, which is how the protocol tells the
  // client to refuse the rename.
  void onPrepareRename(const RawParams &raw, lsp::Callback<json::Value> reply) {
    const json::Value &params = raw.value;
    auto where = positionOf(params);
    if (!where)
      return reply(where.takeError());
    auto range = where->first->prepareRename(where->second);
    if (!range)
      return reply(nullptr);
    reply(json::Object{{"range", toJSON(range->first)},
                       {"placeholder", range->second}});
  }
  void onRename(const RawParams &raw, lsp::Callback<json::Value> reply) {
    const json::Value &params = raw.value;
    auto where = positionOf(params);
    if (!where)
      return reply(where.takeError());
    // Not null here: `positionOf` has already read the parameters as a JSON object.
    const json::Object *object = params.getAsObject();
    std::optional<llvm::StringRef> newName = object->getString("newName");
    if (!newName)
      return reply(llvm::make_error<lsp::LSPError>(
          "missing newName", lsp::ErrorCode::InvalidParams));
    // The document may refuse the new name or the target; its error goes to the client as the
    // reply.
    auto edits = where->first->rename(where->second, *newName);
    if (!edits)
      return reply(edits.takeError());
    lsp::WorkspaceEdit edit;
    // The edits are all for the requested document, so the workspace edit has a single entry,
    // keyed by URI and not by file path.
    edit.changes[where->first->getURI().uri().str()] = std::move(*edits);
    reply(toJSON(edit));
  }

  // Held by reference and used for each new document and evaluator, so the registry must outlive
  // the server.
  const DialectRegistry &registry;
  bool evaluate;
  std::shared_ptr<MessageQueue> queue;
  lsp::OutgoingNotification<lsp::PublishDiagnosticsParams> publishDiagnostics;
  llvm::StringMap<OpenDocument> documents;
  /// Declared last: destroyed first, it stops its thread before the rest.
  std::unique_ptr<BackgroundEvaluator> evaluator;
};

} // namespace

// Locals are destroyed in reverse order: the server and its evaluator go first, then the handler
// and transport they rely on. The reader thread may outlast them all with its own share of the
// queue.
LogicalResult tessark::omlsp::runServer(const DialectRegistry &registry,
                                        const ServerOptions &options) {
  auto queue = std::make_shared<MessageQueue>();
  // Reading can start before the handlers exist, since early messages wait in the queue.
  startReader(queue, options.inputStyle);
  lsp::JSONTransport transport(std::make_unique<QueueInput>(queue),
                               llvm::outs(), options.prettyOutput);
  lsp::MessageHandler handler(transport);
  // Must come before `run`, as its constructor registers the handlers.
  Server server(registry, handler, queue, options.evaluate);
  if (llvm::Error error = transport.run(handler)) {
    lsp::Logger::error("Transport error: {0}", error);
    llvm::consumeError(std::move(error));
    return failure();
  }
  // Follows the protocol's exit rule: stopping counts as success only if the client asked for
  // shutdown first.
  return success(server.shutdownRequested);
}
