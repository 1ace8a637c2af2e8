//===- OMOps.td - Object model operations ------------------*- tablegen -*-===//

#ifndef TESSARK_OM_OMOPS_TD
#define TESSARK_OM_OMOPS_TD

include "om/OMDialect.td"
include "om/OMAttributes.td"
include "om/OMOpInterfaces.td"
include "om/OMTypes.td"
include "mlir/IR/OpBase.td"
include "mlir/IR/SymbolInterfaces.td"
include "mlir/Interfaces/InferTypeOpInterface.td"
include "mlir/Interfaces/SideEffectInterfaces.td"

class OMOp<string mnemonic, list<Trait> traits = []>
    : Op<OMDialect, mnemonic, traits>;

//===----------------------------------------------------------------------===//
// Classes
//===----------------------------------------------------------------------===//

//===----------------------------------------------------------------------===//
// Objects
//===----------------------------------------------------------------------===//

//===----------------------------------------------------------------------===//
// Constants, unknown values and casts
//===----------------------------------------------------------------------===//

//===----------------------------------------------------------------------===//
// Lists
//===----------------------------------------------------------------------===//

//===----------------------------------------------------------------------===//
// Integer arithmetic
//===----------------------------------------------------------------------===//

//===----------------------------------------------------------------------===//
// String concatenation
//===----------------------------------------------------------------------===//

//===----------------------------------------------------------------------===//
// Equality and assertions
//===----------------------------------------------------------------------===//

//===----------------------------------------------------------------------===//
// Paths
//===----------------------------------------------------------------------===//

def BasePathCreateOp : OMOp<"basepath_create", [
    Pure, DeclareOpInterfaceMethods<SymbolUserOpInterface>,
    DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "Produce a base path value";
  let description = [{
    Makes a base path from a base path and the symbol of a hierarchical path
    (`hw.hierpath`):

    ```mlir
    %p = om.basepath_create %base @cpuPath
    ```
  }];
  let arguments = (ins BasePathType:$basePath, FlatSymbolRefAttr:$target);
  let results = (outs BasePathType:$result);
  let assemblyFormat = "$basePath $target attr-dict";
}

def PathCreateOp : OMOp<"path_create", [
    Pure, DeclareOpInterfaceMethods<SymbolUserOpInterface>,
    DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "Produce a path value";
  let description = [{
    Makes a path of a target kind from a base path and the symbol of a
    hierarchical path (`hw.hierpath`):

    ```mlir
    %q = om.path_create reference %p @regPath
    ```
  }];
  let arguments = (ins TargetKind:$targetKind, BasePathType:$basePath,
                       FlatSymbolRefAttr:$target);
  let results = (outs PathType:$result);
  let assemblyFormat = "$targetKind $basePath $target attr-dict";
}

def EmptyPathOp : OMOp<"path_empty", [
    Pure, DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "Produce a path value to nothing";
  let description = [{
    The empty path:

    ```mlir
    %e = om.path_empty
    ```
  }];
  let results = (outs PathType:$result);
  let assemblyFormat = "attr-dict";
}

def FrozenBasePathCreateOp : OMOp<"frozenbasepath_create", [
    Pure, DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "Produce a frozen base path value";
  let description = [{
    Makes a frozen base path from a frozen base path and instance steps,
    written as one string of `Module/instance` steps joined by `:`:

    ```mlir
    %b = om.frozenbasepath_create %base "Top/core:Core/alu"
    ```
  }];
  let arguments = (ins FrozenBasePathType:$basePath, PathAttr:$path);
  let results = (outs FrozenBasePathType:$result);
  let assemblyFormat = "$basePath custom<BasePathString>($path) attr-dict";
}

def FrozenPathCreateOp : OMOp<"frozenpath_create", [
    Pure, DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "Produce a frozen path value";
  let description = [{
    Makes a frozen path of a target kind from a frozen base path, instance
    steps, the module holding the target, the target and its field, written
    as one string `Module/instance:...:Module>ref[index].field`:

    ```mlir
    %p = om.frozenpath_create reference %b "Top/core:Core/alu:ALU>regs[3].valid"
    ```
  }];
  let arguments = (ins TargetKind:$targetKind, FrozenBasePathType:$basePath,
                       PathAttr:$path, StrAttr:$module, StrAttr:$ref,
                       StrAttr:$field);
  let results = (outs FrozenPathType:$result);
  let assemblyFormat = [{
    $targetKind $basePath custom<PathString>($path, $module, $ref, $field)
    attr-dict
  }];
}

def FrozenEmptyPathOp : OMOp<"frozenpath_empty", [
    Pure, DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "Produce a frozen path value to nothing";
  let description = [{
    The empty frozen path:

    ```mlir
    %e = om.frozenpath_empty
    ```
  }];
  let results = (outs FrozenPathType:$result);
  let assemblyFormat = "attr-dict";
}

#endif // TESSARK_OM_OMOPS_TD
