//===- ValueCost.h - The size model of values -------------------*- C++ -*-===//

#ifndef TESSARK_OM_EVALUATOR_VALUECOST_H
#define TESSARK_OM_EVALUATOR_VALUECOST_H

#include "om/Evaluator/Values.h"

namespace tessark::om::evaluator {

/// The bytes values cost against an evaluation's budget
/// (`EvaluatorOptions::maxTotalBytes`): a node and its payload. Values share
/// what they are built from, so each distinct value is counted once: a list
/// its own entries, not its elements; a concatenation its parts, not their
/// contents.
struct ValueCost {
  static constexpr uint64_t node = 32;
  /// An object's node; a constant, so that limits do not move with the
  /// layout of the classes.
  static constexpr uint64_t kObjectNode = 56;
  /// An entry of a list, or a part of a concatenation.
  static constexpr uint64_t listEntry = 8;

  static uint64_t integer(uint64_t bitWidth) { return node + bitWidth / 8; }
  static uint64_t string(uint64_t bytes) { return node + bytes; }
  /// An object with `numFields` fields, when it is created.
  static uint64_t object(uint64_t numFields) {
    return kObjectNode + 64 + listEntry * numFields;
  }
  /// A path or base path whose parts take `bytes`, when it is created: its
  /// steps and its rendered text.
  static uint64_t pathCreation(uint64_t bytes) { return 2 * bytes + 64; }
  /// A list of `numElements` elements.
  static uint64_t list(uint64_t numElements) {
    return node + listEntry * numElements;
  }
  /// A concatenation of `numParts` lists or strings.
  static uint64_t concatenation(uint64_t numParts) {
    return node + listEntry * numParts;
  }
  /// What `value` itself costs.
  static uint64_t of(const ValueNode &value);
};

} // namespace tessark::om::evaluator

#endif // TESSARK_OM_EVALUATOR_VALUECOST_H
