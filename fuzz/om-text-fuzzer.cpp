//===- om-text-fuzzer.cpp - Text parse/verify/print round trip ------------===//
//
// Whatever parses and verifies must print to text that parses and verifies
// and prints the same again.
//
//===----------------------------------------------------------------------===//

#include "FuzzCommon.h"

using namespace tessark::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  llvm::StringRef input(reinterpret_cast<const char *>(data), size);
  std::optional<std::string> first = parseVerifyPrint(input);
  if (!first)
    return 0;
  std::optional<std::string> second = parseVerifyPrint(*first);
  if (!second)
    reportMismatch("printed text does not parse and verify", *first, "");
  if (*first != *second)
    reportMismatch("printed text changes on a second round", *first, *second);
  return 0;
}
