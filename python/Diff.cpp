//===- Diff.cpp - Differences between evaluations in Python ---------------===//
//
// `_diff(old, new)` compares two documents in om-eval's JSON form (what
// `Object.to_json` writes) with the library's differ and returns a tuple
// (kind, path, old, new, line) per change, the values as JSON documents of
// their own and the line as om-diff writes it; `tessark_om.diff` turns the
// values back into Python values.
//
//===----------------------------------------------------------------------===//

#include "Diff.h"

#include "om/Diff.h"
#include "llvm/Support/thread.h"

#include <optional>
#include <string>
#include <vector>

using namespace tessark::python;
namespace diff = tessark::om::diff;

namespace {
struct ChangeRecord {
  std::string kind, path;
  std::optional<std::string> oldValue, newValue;
  /// om-diff's line for the change.
  std::string line;
};
} // namespace

static py::list diffDocuments(const std::string &oldText,
                              const std::string &newText) {
  std::vector<ChangeRecord> records;
  std::string error;
  {
    py::gil_scoped_release release;
    // The comparison recurses as deep as the graphs nest.
    llvm::thread worker(std::optional<unsigned>(256u << 20), [&] {
      auto oldEval = diff::Evaluation::read(oldText, "old");
      auto newEval = diff::Evaluation::read(newText, "new");
      if (!oldEval || !newEval) {
        llvm::Error err = oldEval ? newEval.takeError() : oldEval.takeError();
        error = llvm::toString(std::move(err));
        if (!oldEval)
          llvm::consumeError(newEval.takeError());
        return;
      }
      for (const diff::Change &change : diff::diff(**oldEval, **newEval)) {
        ChangeRecord record{diff::stringifyChangeKind(change.kind).str(),
                            change.path, std::nullopt, std::nullopt, ""};
        llvm::raw_string_ostream line(record.line);
        diff::writeText(line, change);
        record.line.pop_back(); // the newline
        if (change.oldValue)
          record.oldValue = diff::toJSON(*change.oldValue);
        if (change.newValue)
          record.newValue = diff::toJSON(*change.newValue);
        records.push_back(std::move(record));
      }
    });
    worker.join();
  }
  if (!error.empty())
    throw py::value_error(error);
  py::list result;
  for (ChangeRecord &record : records)
    result.append(py::make_tuple(record.kind, record.path, record.oldValue,
                                 record.newValue, record.line));
  return result;
}

void tessark::python::populateDiff(py::module_ &m) {
  m.def("_diff", &diffDocuments, py::arg("old"), py::arg("new"),
        "The changes from one om-eval JSON document to another, as tuples "
        "(kind, path, old JSON, new JSON, line).");
}
