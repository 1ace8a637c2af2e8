//===- OMTypes.td - Object model types ---------------------*- tablegen -*-===//

#ifndef TESSARK_OM_OMTYPES_TD
#define TESSARK_OM_OMTYPES_TD

include "om/OMDialect.td"
include "mlir/IR/AttrTypeBase.td"

class OMTypeDef<string name, string typeMnemonic, list<Trait> traits = []>
    : TypeDef<OMDialect, name, traits> {
  let mnemonic = typeMnemonic;
}

def ClassType : OMTypeDef<"Class", "class.type"> {
  let summary = "A type that represents a reference to a Class.";
  let description = [{
    The type of an object of the class named by `className`:

    ```mlir
    %obj = om.object @Widget(%w) : (!om.integer) -> !om.class.type<@Widget>
    ```
  }];
  let parameters = (ins "mlir::FlatSymbolRefAttr":$className);
  let assemblyFormat = "`<` $className `>`";
}

def ReferenceType : OMTypeDef<"Reference", "ref"> {
  let summary = "A type that represents a reference to a hardware inner symbol.";
  let description = [{
    The type of `#om.ref<...>` constants, written `!om.ref`.
  }];
}

def ListType : OMTypeDef<"List", "list"> {
  let summary = "A type that represents a list.";
  let description = [{
    A list whose elements all have `elementType`, for instance
    `!om.list<!om.string>` or `!om.list<!om.list<i64>>`.
  }];
  let parameters = (ins "mlir::Type":$elementType);
  let assemblyFormat = "`<` $elementType `>`";
  let builders = [
    TypeBuilderWithInferredContext<(ins "mlir::Type":$elementType), [{
      return $_get(elementType.getContext(), elementType);
    }]>
  ];
  let skipDefaultBuilders = 0;
}

def SymbolRefType : OMTypeDef<"SymbolRef", "sym_ref"> {
  let summary = "A type that represents a reference to a symbol.";
  let description = [{
    The type of `#om.sym_ref<@name>` constants, written `!om.sym_ref`.
  }];
}

def OMIntegerType : OMTypeDef<"OMInteger", "integer"> {
  let summary = "A type that represents an arbitrary width integer.";
  let description = [{
    An integer of any width, written `!om.integer`; its values are
    `#om.integer<...>` attributes.
  }];
}

def StringType : OMTypeDef<"String", "string"> {
  let summary = "A type that represents a string.";
  let description = [{
    A string, written `!om.string`: `om.constant "abc" : !om.string`.
  }];
}

def BasePathType : OMTypeDef<"BasePath", "basepath"> {
  let summary = "A fragment of a path to a hardware component";
  let description = [{
    A fragment of a hierarchical path, written `!om.basepath`.
  }];
}

def PathType : OMTypeDef<"Path", "path"> {
  let summary = "A path to a hardware component";
  let description = [{
    A hierarchical path to a hardware component, written `!om.path`.
  }];
}

def FrozenBasePathType : OMTypeDef<"FrozenBasePath", "frozenbasepath"> {
  let summary = "A frozen fragment of a path to a hardware component";
  let description = [{
    A path fragment spelled out as instance steps, written
    `!om.frozenbasepath`.
  }];
}

def FrozenPathType : OMTypeDef<"FrozenPath", "frozenpath"> {
  let summary = "A frozen path to a hardware component";
  let description = [{
    A path spelled out as instance steps, module, target and field, written
    `!om.frozenpath`.
  }];
}

def OMAnyType : OMTypeDef<"Any", "any"> {
  let summary = "A type that represents any valid OM type.";
  let description = [{
    Stands for a value of any object model type, written `!om.any`; values
    get it through `om.any_cast`.
  }];
}

#endif // TESSARK_OM_OMTYPES_TD
