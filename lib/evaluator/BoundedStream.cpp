//===- BoundedStream.cpp - Output that stops at a byte limit --------------===//

#include "om/Evaluator/BoundedStream.h"
#include <algorithm>

using namespace tessark::om::evaluator;

BoundedOStream::BoundedOStream(llvm::raw_ostream &os, uint64_t limit)
    : raw_ostream(/*unbuffered=*/false), os(os), limit(limit) {}

// The flush belongs in this destructor, because write_impl can no longer be reached once the base
// class is being destroyed.
BoundedOStream::~BoundedOStream() { flush(); }

void BoundedOStream::write_impl(const char *ptr, size_t size) {
  // With limit 10 and position 8, a write of 5 passes on 2 bytes and moves position to 13; after
  // that room stays 0, where a bare subtraction would wrap.
  uint64_t room = position < limit ? limit - position : 0;
  os.write(ptr, std::min<uint64_t>(room, size));
  position += size;
}

llvm::Error tessark::om::evaluator::makeOutputLimitError(uint64_t limit) {
  return llvm::createStringError(llvm::inconvertibleErrorCode(),
                                 "the output exceeds the limit of " +
                                     llvm::Twine(limit) + " bytes");
}

llvm::Error BoundedOStream::checkLimit() const {
  if (!exceeded())
    return llvm::Error::success();
  return makeOutputLimitError(limit);
}
