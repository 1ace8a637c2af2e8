// RUN: om-opt --allow-unregistered-dialect -split-input-file -verify-diagnostics %s

// expected-error @below {{expected a module symbol and one inner name, as @Module::@name}}
"test.user"() {ref = #hw.innerNameRef<@Top>} : () -> ()
