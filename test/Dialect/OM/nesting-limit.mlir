// Nesting beyond the limit is reported once, not again by every enclosing
// parser (each error would echo the whole line).
// RUN: python3 -c "print('!t = ' + '!om.list<' * 10000 + 'i1' + '>' * 10000)" > %t.mlir
// RUN: echo "// -----" >> %t.mlir
// RUN: python3 -c "print('!t = ' + '!om.list<tuple<' * 10000 + 'i1' + '>>' * 10000)" >> %t.mlir
// RUN: echo "// -----" >> %t.mlir
// RUN: python3 -c "print('#a = ' + '#om.list<i1, [' * 10000 + ']>' * 10000)" >> %t.mlir
// RUN: not om-opt -split-input-file %t.mlir -o /dev/null 2> %t.err
// RUN: FileCheck %s < %t.err
// RUN: grep -c "error:" %t.err | FileCheck %s --check-prefix=COUNT

// CHECK-COUNT-3: error: om types and attributes nested more than 256 levels deep
// COUNT: {{^}}3{{$}}
