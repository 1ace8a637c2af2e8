//===- Passes.td - Object model passes ---------------------*- tablegen -*-===//
//
// The transformations of the om dialect: freezing symbolic paths and
// elaborating a class into the object graph it evaluates to.
//
//===----------------------------------------------------------------------===//

#ifndef TESSARK_OM_PASSES
#define TESSARK_OM_PASSES

include "mlir/Pass/PassBase.td"

def FreezePathsPass : Pass<"om-freeze-paths", "mlir::ModuleOp"> {
  let summary = "Spell out symbolic paths as frozen paths";
  let description = [{
    Replaces every `om.basepath_create`, `om.path_create` and `om.path_empty`
    by `om.frozenbasepath_create`, `om.frozenpath_create` and
    `om.frozenpath_empty`, with the path spelled out from the `hw.hierpath`
    the operation names, by the rules of evaluation: each element `@M::@s` is
    the step `M/s`; for the target kinds `reference`, `member_reference` and
    `dont_touch` the last element `@M::@s` names the target `s` in module
    `M`; a flat last element `@M` of a path gives the module of the target.
    Every `!om.basepath` and `!om.path` becomes `!om.frozenbasepath` and
    `!om.frozenpath` wherever it occurs: class parameters and fields, block
    arguments, results, list element types at any depth, `om.unknown`,
    external classes.

    The model then evaluates to the same values and no longer refers to the
    hierarchical paths, so `--symbol-dce` removes the private ones:

    ```mlir
    hw.hierpath private @alu [@SoC::@cpu0, @Core::@alu, @ALU]
    om.class @Chip(%base: !om.basepath) -> (alu: !om.path) {
      %alu = om.path_create instance %base @alu
      om.class.fields %alu : !om.path
    }
    ```

    becomes

    ```mlir
    om.class @Chip(%base: !om.frozenbasepath) -> (alu: !om.frozenpath) {
      %alu = om.frozenpath_create instance %base "SoC/cpu0:Core/alu:ALU"
      om.class.fields %alu : !om.frozenpath
    }
    ```

    A path whose target is not a `hw.hierpath`, or whose hierarchical path
    has an element of another form, is an error at the operation, and the
    pass fails. A path that the path string cannot spell (one to an instance
    whose module is not known ends in `:`) is printed in the generic form of
    its properties.
  }];
}

def ElaboratePass : Pass<"om-elaborate", "mlir::ModuleOp"> {
  let summary = "Add a class that builds the evaluated object graph of a class";
  let description = [{
    Evaluates class `class` with the actual parameters `params` and adds,
    next to it, a class `name` with the same fields whose body builds the
    evaluated graph as IR: one `om.elaborated_object` per distinct object
    (an object reached twice is built once; cycles go through the graph
    region), `om.constant` for integers (of the same width), strings,
    booleans, references, symbols and lists of constants, `om.list_create`
    for other lists, `om.list_concat` and `om.string.concat` for long
    concatenations (so that shared parts stay shared), `om.unknown` for
    unknown values and frozen paths for paths. When the graph holds paths, the new class takes
    one `!om.frozenbasepath` parameter, `basepath`, that every path starts
    from; not given, it is empty. The other classes stay as they are.

    Evaluating the new class gives the fields of the original with those
    parameters. An evaluation error (a failed assertion, an unknown class, a
    bad parameter) fails the pass with the evaluator's diagnostics.

    ```sh
    om-opt --om-elaborate="class=Chip params=n=0x20,label=big" chip.mlir
    ```

    An elaborated object holds the values of its class's fields as they
    are; a path in a field of a class whose type is `!om.path` needs that
    class frozen first (`om-freeze-paths,om-elaborate{class=Chip}`).
  }];
  let options = [
    Option<"className", "class", "std::string", /*default=*/"",
           "The class to elaborate (required)">,
    ListOption<"params", "params", "std::string",
               "Actual parameters as NAME=VALUE, in om-eval's --param notation">,
    Option<"allowUnknown", "allow-unknown", "bool", /*default=*/"false",
           "Parameters not given are unknown values rather than an error">,
    Option<"elaboratedName", "name", "std::string", /*default=*/"",
           "The name of the new class (default: <class>_elaborated)">,
  ];
}

#endif // TESSARK_OM_PASSES
