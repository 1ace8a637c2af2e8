//===- OMOps.td - Object model operations ------------------*- tablegen -*-===//

#ifndef TESSARK_OM_OMOPS_TD
#define TESSARK_OM_OMOPS_TD

include "om/OMDialect.td"
include "om/OMAttributes.td"
include "om/OMOpInterfaces.td"
include "om/OMTypes.td"
include "mlir/IR/OpAsmInterface.td"
include "mlir/IR/OpBase.td"
include "mlir/IR/RegionKindInterface.td"
include "mlir/IR/SymbolInterfaces.td"
include "mlir/Interfaces/ControlFlowInterfaces.td"
include "mlir/Interfaces/InferTypeOpInterface.td"
include "mlir/Interfaces/SideEffectInterfaces.td"

class OMOp<string mnemonic, list<Trait> traits = []>
    : Op<OMDialect, mnemonic, traits>;

// MLIR's core has no token type, so every type passes.
def AnyNonTokenType : Type<CPred<"true">, "any non-token type">;

//===----------------------------------------------------------------------===//
// Classes
//===----------------------------------------------------------------------===//

class OMClassLikeOp<string mnemonic, list<Trait> traits = []>
    : OMOp<mnemonic, traits # [
        DeclareOpInterfaceMethods<Symbol, ["canDiscardOnUseEmpty"]>,
        RegionKindInterface, IsolatedFromAbove,
        DeclareOpInterfaceMethods<OpAsmOpInterface,
                                  ["getAsmBlockArgumentNames"]>,
        ClassLike]> {
  let arguments = (ins
    SymbolNameAttr:$sym_name,
    StrArrayAttr:$formalParamNames,
    ArrayAttr:$fieldNames,
    DictionaryAttr:$fieldTypes
  );
  let regions = (region SizedRegion<1>:$body);

  let builders = [
    OpBuilder<(ins "const llvm::Twine &":$name,
                   "llvm::ArrayRef<llvm::StringRef>":$formalParamNames,
                   "llvm::ArrayRef<mlir::Attribute>":$fieldNames,
                   "llvm::ArrayRef<mlir::NamedAttribute>":$fieldTypes), [{
      build($_builder, $_state, $_builder.getStringAttr(name),
            $_builder.getStrArrayAttr(formalParamNames),
            $_builder.getArrayAttr(fieldNames),
            $_builder.getDictionaryAttr(fieldTypes));
    }]>,
    OpBuilder<(ins "const llvm::Twine &":$name,
                   "llvm::ArrayRef<llvm::StringRef>":$formalParamNames), [{
      build($_builder, $_state, $_builder.getStringAttr(name),
            $_builder.getStrArrayAttr(formalParamNames),
            $_builder.getArrayAttr({}), $_builder.getDictionaryAttr({}));
    }]>,
    OpBuilder<(ins "mlir::StringAttr":$name,
                   "mlir::ArrayAttr":$formalParamNames), [{
      build($_builder, $_state, name, formalParamNames,
            $_builder.getArrayAttr({}), $_builder.getDictionaryAttr({}));
    }]>,
    OpBuilder<(ins "const llvm::Twine &":$name), [{
      build($_builder, $_state, $_builder.getStringAttr(name),
            $_builder.getStrArrayAttr({}), $_builder.getArrayAttr({}),
            $_builder.getDictionaryAttr({}));
    }]>,
    OpBuilder<(ins "const llvm::Twine &":$name, "mlir::ArrayAttr":$fieldNames,
                   "mlir::DictionaryAttr":$fieldTypes), [{
      build($_builder, $_state, $_builder.getStringAttr(name),
            $_builder.getStrArrayAttr({}), fieldNames, fieldTypes);
    }]>,
    OpBuilder<(ins "const llvm::Twine &":$name,
                   "llvm::ArrayRef<llvm::StringRef>":$formalParamNames,
                   "mlir::ArrayAttr":$fieldNames,
                   "mlir::DictionaryAttr":$fieldTypes), [{
      build($_builder, $_state, $_builder.getStringAttr(name),
            $_builder.getStrArrayAttr(formalParamNames), fieldNames,
            fieldTypes);
    }]>
  ];

  let hasCustomAssemblyFormat = 1;
  let hasVerifier = 1;

  code classLikeDeclaration = [{
    /// The body is a graph region.
    static mlir::RegionKind getRegionKind(unsigned index) {
      return mlir::RegionKind::Graph;
    }

    /// Return the type of field `name`, or nothing when `fieldTypes` has no
    /// type entry for it.
    std::optional<mlir::Type> getFieldType(mlir::StringAttr name) {
      return getClassLikeFieldType(*this, name);
    }

    /// Replace the types nested in `fieldTypes`; the body is left alone.
    void replaceFieldTypes(mlir::AttrTypeReplacer replacer) {
      replaceClassLikeFieldTypes(*this, replacer);
    }

    /// Add the body block to a class that has none, with one formal
    /// parameter argument per type in `parameterTypes`, at `locations`
    /// (the class's location when empty); an `om.class` also gets an
    /// `om.class.fields` without fields at its end.
    mlir::Block *addEntryBlock(llvm::ArrayRef<mlir::Type> parameterTypes,
                               llvm::ArrayRef<mlir::Location> locations = {});
  }];
  let extraClassDeclaration = classLikeDeclaration;
}

def ClassOp : OMClassLikeOp<"class", [
    SingleBlock, SingleBlockImplicitTerminator<"ClassFieldsOp">]> {
  let summary = "Define a class";
  let description = [{
    A class with formal parameters and fields. The body computes the field
    values and ends with `om.class.fields`, which returns them in field order:

    ```mlir
    om.class @Widget(%width: !om.integer)  -> (width: !om.integer) {
      om.class.fields %width : !om.integer
    }
    ```
  }];

  let hasRegionVerifier = 1;

  let extraClassDeclaration = classLikeDeclaration # [{
    /// Build a class whose fields are its parameters, passed through.
    static ClassOp buildSimpleClassOp(
        mlir::OpBuilder &odsBuilder, mlir::Location loc, const llvm::Twine &name,
        llvm::ArrayRef<llvm::StringRef> formalParamNames,
        llvm::ArrayRef<llvm::StringRef> fieldNames,
        llvm::ArrayRef<mlir::Type> fieldTypes);

    /// Create an `om.class.fields` returning `values` at the insertion point
    /// of `builder`, one location per field in `locs`.
    void addNewFieldsOp(mlir::OpBuilder &builder,
                        llvm::ArrayRef<mlir::Location> locs,
                        llvm::ArrayRef<mlir::Value> values);

    /// Append the fields `newNames` with the values `newValues`, defined at
    /// `newLocations`.
    void updateFields(llvm::ArrayRef<mlir::Location> newLocations,
                      llvm::ArrayRef<mlir::Value> newValues,
                      llvm::ArrayRef<mlir::Attribute> newNames);

    /// Return the location of field `i`.
    mlir::Location getFieldLocByIndex(size_t i);
  }];
}

def ClassExternOp : OMClassLikeOp<"class.extern", [NoTerminator]> {
  let summary = "Declare a class defined elsewhere";
  let description = [{
    The header of a class whose body is defined elsewhere. The body holds the
    formal parameters and no operations:

    ```mlir
    om.class.extern @Widget(%width: !om.integer)  -> (width: !om.integer) {}
    ```
  }];
}

def ClassFieldsOp : OMOp<"class.fields", [
    HasParent<"ClassOp">, Terminator, ReturnLike, Pure]> {
  let summary = "Return the field values of a class";
  let description = [{
    Ends the body of an `om.class`; its operands are the field values in field
    order. `field_locs` optionally holds one location per field.
  }];

  let arguments = (ins
    Variadic<AnyNonTokenType>:$fields,
    OptionalAttr<LocationArrayAttr>:$field_locs
  );

  let assemblyFormat = [{
    attr-dict ($fields^ `:` type($fields))? custom<FieldLocs>($field_locs)
  }];

  // No fields: the terminator that `ClassOp::ensureTerminator` and
  // `addEntryBlock` insert.
  let builders = [
    OpBuilder<(ins), [{
      build($_builder, $_state, mlir::ValueRange(), mlir::ArrayAttr());
    }]>
  ];

  let hasVerifier = 1;
}

//===----------------------------------------------------------------------===//
// Objects
//===----------------------------------------------------------------------===//

def ObjectOp : OMOp<"object",
    [DeclareOpInterfaceMethods<SymbolUserOpInterface>]> {
  let summary = "Instantiate a class";
  let description = [{
    Instantiates the class `className` with one actual parameter per formal
    parameter of the class:

    ```mlir
    %o = om.object @Widget(%w, %n) : (!om.integer, !om.string) -> !om.class.type<@Widget>
    ```

    The operation has unknown memory effects, so an object whose result is
    unused is kept.
  }];

  let arguments = (ins
    FlatSymbolRefAttr:$className,
    Variadic<AnyNonTokenType>:$actualParams
  );
  let results = (outs ClassType:$result);

  let builders = [
    OpBuilder<(ins "ClassOp":$classOp, "mlir::ValueRange":$actualParams), [{
      auto className = mlir::FlatSymbolRefAttr::get(classOp.getSymNameAttr());
      build($_builder, $_state,
            ClassType::get($_builder.getContext(), className), className,
            actualParams);
    }]>,
    // Any class, an `om.class.extern` too.
    OpBuilder<(ins "ClassLike":$classLike, "mlir::ValueRange":$actualParams),
    [{
      auto className =
          mlir::FlatSymbolRefAttr::get(classLike.getSymNameAttr());
      build($_builder, $_state,
            ClassType::get($_builder.getContext(), className), className,
            actualParams);
    }]>
  ];

  let assemblyFormat = [{
    $className `(` $actualParams `)` attr-dict `:`
    functional-type($actualParams, $result)
  }];
}

def ElaboratedObjectOp : OMOp<"elaborated_object",
    [DeclareOpInterfaceMethods<SymbolUserOpInterface>]> {
  let summary = "An object of a class with its field values given";
  let description = [{
    Stands for an already elaborated object of the class `className`; the
    operands are the values of the class's fields in field order:

    ```mlir
    %o = om.elaborated_object @Widget(%size) : (!om.integer) -> !om.class.type<@Widget>
    ```

    Its only effect is the allocation of its result, so an unused one may be
    erased.
  }];

  let arguments = (ins
    FlatSymbolRefAttr:$className,
    Variadic<AnyNonTokenType>:$fieldValues
  );
  let results = (outs Res<ClassType, "", [MemAlloc]>:$result);

  let builders = [
    OpBuilder<(ins "ClassLike":$classLike, "mlir::ValueRange":$fieldValues), [{
      auto className =
          mlir::FlatSymbolRefAttr::get(classLike.getSymNameAttr());
      build($_builder, $_state,
            ClassType::get($_builder.getContext(), className), className,
            fieldValues);
    }]>
  ];

  let assemblyFormat = [{
    $className `(` $fieldValues `)` attr-dict `:`
    functional-type($fieldValues, $result)
  }];
}

def ObjectFieldOp : OMOp<"object.field",
    [Pure, DeclareOpInterfaceMethods<SymbolUserOpInterface>]> {
  let summary = "Read a field of an object";
  let description = [{
    Reads the field `field` of an object of the class named by the operand's
    type; the result has the field's type:

    ```mlir
    %s = om.object.field %o["size"] : (!om.class.type<@Widget>) -> !om.integer
    ```
  }];

  let arguments = (ins ClassType:$object, StrAttr:$field);
  let results = (outs AnyNonTokenType:$result);

  let extraClassDeclaration = [{
    /// Build a read of field `field` of `object` whose result has the type
    /// the class declares for the field. The class is looked up through
    /// `symbolTables` from the builder's insertion point, as the verifier
    /// looks it up. Without that class or field, emits an error at `loc`
    /// and fails.
    static mlir::FailureOr<ObjectFieldOp>
    create(mlir::OpBuilder &builder, mlir::Location loc,
           mlir::SymbolTableCollection &symbolTables, mlir::Value object,
           llvm::StringRef field);
    static mlir::FailureOr<ObjectFieldOp>
    create(mlir::ImplicitLocOpBuilder &builder,
           mlir::SymbolTableCollection &symbolTables, mlir::Value object,
           llvm::StringRef field);
  }];

  let assemblyFormat = [{
    $object `[` $field `]` attr-dict `:` functional-type($object, $result)
  }];
}

//===----------------------------------------------------------------------===//
// Constants, unknown values and casts
//===----------------------------------------------------------------------===//

def ConstantOp : OMOp<"constant",
    [ConstantLike, Pure, AllTypesMatch<["value", "result"]>,
     DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "A constant value";
  let description = [{
    Turns a typed attribute into a value of the attribute's type. Folded
    values are materialized as `om.constant`s.

    ```mlir
    %0 = om.constant "abc" : !om.string
    %1 = om.constant #om.integer<5 : si64> : !om.integer
    %2 = om.constant true
    ```
  }];
  let arguments = (ins TypedAttrInterface:$value);
  let results = (outs AnyNonTokenType:$result);
  let assemblyFormat = "$value attr-dict";
  let hasFolder = 1;
  let hasVerifier = 1;
}

def AnyCastOp : OMOp<"any_cast",
    [Pure, DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "Casts a value of any type to !om.any";
  let description = [{
    ```mlir
    %1 = om.any_cast %0 : (!om.string) -> !om.any
    ```
  }];
  let arguments = (ins AnyNonTokenType:$input);
  let results = (outs OMAnyType:$result);
  let assemblyFormat =
      "$input attr-dict `:` functional-type($input, $result)";
}

def UnknownValueOp : OMOp<"unknown",
    [DeclareOpInterfaceMethods<SymbolUserOpInterface>]> {
  let summary = "A value whose content is not known";
  let description = [{
    A value of the given type. When the type is a class type, the class must
    exist:

    ```mlir
    %0 = om.unknown : !om.integer
    %1 = om.unknown : !om.class.type<@Widget>
    ```

    The operation has unknown memory effects, so it is kept when unused.
  }];
  let results = (outs AnyNonTokenType:$result);
  let assemblyFormat = "attr-dict `:` type($result)";
}

//===----------------------------------------------------------------------===//
// Lists
//===----------------------------------------------------------------------===//

def ListCreateOp : OMOp<"list_create", [Pure, SameTypeOperands]> {
  let summary = "Creates a list from element values";
  let description = [{
    The type after the colon is the element type; the result is a list of
    it. All operands have that type.

    ```mlir
    %l = om.list_create %a, %b : !om.string
    %e = om.list_create  : !om.integer
    ```
  }];
  let arguments = (ins Variadic<AnyNonTokenType>:$inputs);
  let results = (outs ListType:$result);
  let hasCustomAssemblyFormat = 1;

  let builders = [
    // A list of the type of the first input; there must be one.
    OpBuilder<(ins "mlir::ValueRange":$inputs), [{
      if (inputs.empty())
        llvm::report_fatal_error(
            "om.list_create needs an element type for an empty list");
      build($_builder, $_state, ListType::get(inputs.front().getType()),
            inputs);
    }]>
  ];

  let extraClassDeclaration = [{
    /// Build a list of `elementType` holding `inputs`, which may be empty.
    static ListCreateOp createWithElementType(mlir::OpBuilder &builder,
                                              mlir::Location loc,
                                              mlir::Type elementType,
                                              mlir::ValueRange inputs) {
      return create(builder, loc, ListType::get(elementType), inputs);
    }
    static ListCreateOp
    createWithElementType(mlir::ImplicitLocOpBuilder &builder,
                          mlir::Type elementType, mlir::ValueRange inputs) {
      return create(builder, ListType::get(elementType), inputs);
    }
  }];
}

def ListConcatOp : OMOp<"list_concat", [Pure, SameOperandsAndResultType]> {
  let summary = "Concatenates lists of one list type";
  let description = [{
    Joins one or more lists of the result's list type, in operand order:

    ```mlir
    %c = om.list_concat %l1, %l2 : <!om.string>
    ```
  }];
  let arguments = (ins Variadic<ListType>:$subLists);
  let results = (outs ListType:$result);
  let assemblyFormat = "$subLists attr-dict `:` type($result)";
}

//===----------------------------------------------------------------------===//
// Integer arithmetic
//===----------------------------------------------------------------------===//

class IntegerBinaryOpBase<string mnemonic, Type type, list<Trait> traits>
    : OMOp<mnemonic, traits> {
  let arguments = (ins type:$lhs, type:$rhs);
  let results = (outs type:$result);
  let assemblyFormat = "$lhs `,` $rhs attr-dict `:` type($result)";
  let hasFolder = 1;
}

// Operations on `!om.integer`, folded from two `#om.integer` constants after
// extending the narrower one to the wider width.
class IntegerArithmeticOp<string mnemonic, string summaryText,
                          string semantics, list<Trait> traits = []>
    : IntegerBinaryOpBase<mnemonic, OMIntegerType,
        !listconcat(
            [Pure, DeclareOpInterfaceMethods<IntegerBinaryOpInterface>],
            traits, [DeclareOpInterfaceMethods<InferTypeOpInterface>])> {
  let summary = summaryText;
  let description = semantics # [{

```mlir
%r = om.}] # mnemonic # [{ %a, %b : !om.integer
```
}];
}

// Bitwise operations on builtin integers of one type, folded from two
// constants or by their identities with one constant.
class IntegerBitwiseOp<string mnemonic, string summaryText, string semantics>
    : IntegerBinaryOpBase<mnemonic, AnyInteger,
        [Pure, SameOperandsAndResultType,
         DeclareOpInterfaceMethods<IntegerBinaryOpInterface>, Commutative,
         InferTypeOpInterface]> {
  let summary = summaryText;
  let description = semantics # [{

```mlir
%r = om.}] # mnemonic # [{ %x, %y : i8
```
}];
}

def IntegerAddOp : IntegerArithmeticOp<"integer.add",
    "Adds two arbitrary width integers",
    "The sum modulo 2^w, where w is the common width of the operands.",
    [Commutative]>;
def IntegerMulOp : IntegerArithmeticOp<"integer.mul",
    "Multiplies two arbitrary width integers",
    "The product modulo 2^w, where w is the common width of the operands.",
    [Commutative]>;
def IntegerShrOp : IntegerArithmeticOp<"integer.shr",
    "Shifts an arbitrary width integer right",
    "Shifts `lhs` right by `rhs` bits: arithmetically for signed values, "
    "logically for unsigned ones. Shifting by the width or more leaves only "
    "the sign. A negative amount, or one beyond 64 bits, is an error.">;
def IntegerShlOp : IntegerArithmeticOp<"integer.shl",
    "Shifts an arbitrary width integer left, widening it",
    "Shifts `lhs` left by `rhs` bits into a result `rhs` bits wider, so that "
    "no bit is lost. A negative amount, one beyond 64 bits, or a result "
    "wider than the widest integer attribute is an error.">;

def IntegerAndOp : IntegerBitwiseOp<"integer.and", "Bitwise and",
    "The bitwise and of two integers of one type.">;
def IntegerOrOp : IntegerBitwiseOp<"integer.or", "Bitwise or",
    "The bitwise or of two integers of one type.">;
def IntegerXorOp : IntegerBitwiseOp<"integer.xor", "Bitwise exclusive or",
    "The bitwise exclusive or of two integers of one type.">;

//===----------------------------------------------------------------------===//
// String concatenation
//===----------------------------------------------------------------------===//

def StringConcatOp : OMOp<"string.concat", [Pure, SameOperandsAndResultType]> {
  let summary = "Concatenates strings";
  let description = [{
    Joins one or more strings in operand order. Canonicalization inlines
    nested concatenations that have no other user, merges adjacent string
    constants and drops empty ones.

    ```mlir
    %s = om.string.concat %a, %b, %c : !om.string
    ```
  }];
  let arguments = (ins Variadic<StringType>:$strings);
  let results = (outs StringType:$result);
  let assemblyFormat = "$strings attr-dict `:` type($result)";
  let hasFolder = 1;
  let hasCanonicalizer = 1;
}

//===----------------------------------------------------------------------===//
// Equality and assertions
//===----------------------------------------------------------------------===//

def PropEqOp : OMOp<"prop.eq",
    [Pure, DeclareOpInterfaceMethods<BinaryEqualityOpInterface>,
     DeclareOpInterfaceMethods<InferTypeOpInterface>,
     AllTypesMatch<["lhs", "rhs"]>]> {
  let summary = "Compares two property values";
  let description = [{
    Compares two strings, om integers or `i1` values of one type. Strings and
    booleans are equal when their attributes are; om integers when their bit
    patterns are, after extending the narrower one to the wider width.

    ```mlir
    %eq = om.prop.eq %a, %b : !om.string
    ```
  }];
  let arguments = (ins AnyTypeOf<[StringType, OMIntegerType, I1]>:$lhs,
                       AnyTypeOf<[StringType, OMIntegerType, I1]>:$rhs);
  let results = (outs I1:$result);
  let assemblyFormat = "$lhs `,` $rhs attr-dict `:` type($lhs)";
  let hasFolder = 1;
}

def PropertyAssertOp : OMOp<"property_assert"> {
  let summary = "States that a condition on property values holds";
  let description = [{
    Carries the message to report when the condition does not hold; checking
    it is left to whoever evaluates the object model.

    ```mlir
    om.property_assert %ok, "width must be positive" : i1
    ```
  }];
  let arguments = (ins I1:$condition, StrAttr:$message);
  let assemblyFormat = "$condition `,` $message attr-dict `:` type($condition)";
}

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

  let extraClassDeclaration = [{
    /// Build from a base path string such as `Top/core:Core/alu`. When it
    /// does not parse, emits "invalid base path" at `loc` and fails.
    static mlir::FailureOr<FrozenBasePathCreateOp>
    create(mlir::OpBuilder &builder, mlir::Location loc, mlir::Value basePath,
           llvm::StringRef path);
    static mlir::FailureOr<FrozenBasePathCreateOp>
    create(mlir::ImplicitLocOpBuilder &builder, mlir::Value basePath,
           llvm::StringRef path);
  }];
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

  let extraClassDeclaration = [{
    /// Build from a path string such as `Top/core:Core/alu:ALU>regs[3]`.
    /// When it does not parse, emits "invalid path" at `loc` and fails.
    static mlir::FailureOr<FrozenPathCreateOp>
    create(mlir::OpBuilder &builder, mlir::Location loc,
           TargetKind targetKind, mlir::Value basePath, llvm::StringRef path);
    static mlir::FailureOr<FrozenPathCreateOp>
    create(mlir::ImplicitLocOpBuilder &builder, TargetKind targetKind,
           mlir::Value basePath, llvm::StringRef path);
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
