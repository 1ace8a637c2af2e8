//===- ClassNameField.h - A pass of the example tool ------------*- C++ -*-===//

#ifndef OM_EXAMPLE_CLASSNAMEFIELD_H
#define OM_EXAMPLE_CLASSNAMEFIELD_H

namespace om_example {

/// Registers `--om-example-class-name-field`, which gives every `om.class`
/// a string field `class_name` holding its name.
void registerClassNameFieldPass();

} // namespace om_example

#endif // OM_EXAMPLE_CLASSNAMEFIELD_H
