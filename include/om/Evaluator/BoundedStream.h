//===- BoundedStream.h - Output that stops at a byte limit ------*- C++ -*-===//
//
// Every writer of evaluated values (JSON, DOT, HTML, the class list) writes
// through one `BoundedOStream`, so that a limit on the output holds for every
// byte alike and is reported with one message.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_EVALUATOR_BOUNDEDSTREAM_H
#define TESSARK_OM_EVALUATOR_BOUNDEDSTREAM_H

#include "llvm/Support/Error.h"
#include "llvm/Support/raw_ostream.h"
#include <cstdint>

namespace tessark::om::evaluator {

/// The output limit of the writers when none is given: 1 GiB.
constexpr uint64_t kDefaultMaxOutputBytes = uint64_t(1) << 30;

/// The error of output past `limit`: "the output exceeds the limit of N
/// bytes".
llvm::Error makeOutputLimitError(uint64_t limit);

/// Passes what is written to it on to another stream up to `limit` bytes and
/// drops the rest: the stream it writes to never receives more than `limit`
/// bytes. `tell()` counts every byte written, also those dropped, so a
/// writer can stop as soon as `exceeded()`.
class BoundedOStream : public llvm::raw_ostream {
public:
  BoundedOStream(llvm::raw_ostream &os, uint64_t limit);
  ~BoundedOStream() override;

  uint64_t getLimit() const { return limit; }
  /// Whether more than `limit` bytes were written.
  bool exceeded() const { return tell() > limit; }
  /// Success, or once past the limit `makeOutputLimitError(limit)`.
  llvm::Error checkLimit() const;

private:
  void write_impl(const char *ptr, size_t size) override;
  uint64_t current_pos() const override { return position; }

  llvm::raw_ostream &os;
  uint64_t limit;
  /// Bytes received through `write_impl`, passed on or not.
  uint64_t position = 0;
};

} // namespace tessark::om::evaluator

#endif // TESSARK_OM_EVALUATOR_BOUNDEDSTREAM_H
