//===- EvaluationOpInterface.td - Evaluation rules ---------*- tablegen -*-===//
//
// The rule by which the evaluator computes an operation's result. The
// evaluator attaches it to the om operations as external models, one file
// per family of operations (rules/), so that the dialect does not depend on
// the evaluator.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_EVALUATOR_EVALUATIONOPINTERFACE_TD
#define TESSARK_OM_EVALUATOR_EVALUATIONOPINTERFACE_TD

include "mlir/IR/OpBase.td"

def EvaluationOpInterface : OpInterface<"EvaluationOpInterface"> {
  let cppNamespace = "::tessark::om::evaluator";
  let description = [{
    An operation the evaluator can compute: its rule builds the result from
    the evaluated operands through a `RuleContext`, which makes values,
    charges the size budget, checks the size limits and reports errors with
    the path of the object under evaluation.
  }];
  let methods = [
    InterfaceMethod<[{
        Computes the result from `operands`, the values of the operands in
        order (none when `needsOperands` is false). Returns the result, or
        failure after reporting an error through `context`. An operation
        whose result is computed elsewhere first (a field of an object under
        evaluation) returns null after `context` has been told what.
      }],
      "::mlir::FailureOr<::tessark::om::evaluator::ValueNode *>", "evaluate",
      (ins "::tessark::om::evaluator::RuleContext &":$context,
           "::llvm::ArrayRef<::tessark::om::evaluator::ValueNode *>":$operands)>,
    InterfaceMethod<[{
        Whether an unknown operand makes the result unknown, without the rule
        being asked.
      }],
      "bool", "propagatesUnknown", (ins), [{}],
      /*defaultImplementation=*/[{ return true; }]>,
    InterfaceMethod<[{
        Whether the rule needs the values of its operands. One that does not
        (an object) is asked before they are known, so that objects can refer
        to each other in a cycle.
      }],
      "bool", "needsOperands", (ins), [{}],
      /*defaultImplementation=*/[{ return true; }]>,
    InterfaceMethod<[{
        Whether the result is the same in every object of the class (a
        constant), so that it is computed once per evaluation.
      }],
      "bool", "isSharedByObjects", (ins), [{}],
      /*defaultImplementation=*/[{ return false; }]>,
  ];
}

#endif // TESSARK_OM_EVALUATOR_EVALUATIONOPINTERFACE_TD
