// Each class instantiates the next one twice: 2^40 objects.
om.class @C0() -> () {
  %a = om.object @C1() : () -> !om.class.type<@C1>
  %b = om.object @C1() : () -> !om.class.type<@C1>
  om.class.fields
}
om.class @C1() -> () {
  %a = om.object @C2() : () -> !om.class.type<@C2>
  %b = om.object @C2() : () -> !om.class.type<@C2>
  om.class.fields
}
om.class @C2() -> () {
  %a = om.object @C3() : () -> !om.class.type<@C3>
  %b = om.object @C3() : () -> !om.class.type<@C3>
  om.class.fields
}
om.class @C3() -> () {
  %a = om.object @C4() : () -> !om.class.type<@C4>
  %b = om.object @C4() : () -> !om.class.type<@C4>
  om.class.fields
}
om.class @C4() -> () {
  %a = om.object @C5() : () -> !om.class.type<@C5>
  %b = om.object @C5() : () -> !om.class.type<@C5>
  om.class.fields
}
om.class @C5() -> () {
  %a = om.object @C6() : () -> !om.class.type<@C6>
  %b = om.object @C6() : () -> !om.class.type<@C6>
  om.class.fields
}
om.class @C6() -> () {
  %a = om.object @C7() : () -> !om.class.type<@C7>
  %b = om.object @C7() : () -> !om.class.type<@C7>
  om.class.fields
}
om.class @C7() -> () {
  %a = om.object @C8() : () -> !om.class.type<@C8>
  %b = om.object @C8() : () -> !om.class.type<@C8>
  om.class.fields
}
om.class @C8() -> () {
  %a = om.object @C9() : () -> !om.class.type<@C9>
  %b = om.object @C9() : () -> !om.class.type<@C9>
  om.class.fields
}
om.class @C9() -> () {
  %a = om.object @C10() : () -> !om.class.type<@C10>
  %b = om.object @C10() : () -> !om.class.type<@C10>
  om.class.fields
}
om.class @C10() -> () {
  %a = om.object @C11() : () -> !om.class.type<@C11>
  %b = om.object @C11() : () -> !om.class.type<@C11>
  om.class.fields
}
om.class @C11() -> () {
  %a = om.object @C12() : () -> !om.class.type<@C12>
  %b = om.object @C12() : () -> !om.class.type<@C12>
  om.class.fields
}
om.class @C12() -> () {
  %a = om.object @C13() : () -> !om.class.type<@C13>
  %b = om.object @C13() : () -> !om.class.type<@C13>
  om.class.fields
}
om.class @C13() -> () {
  %a = om.object @C14() : () -> !om.class.type<@C14>
  %b = om.object @C14() : () -> !om.class.type<@C14>
  om.class.fields
}
om.class @C14() -> () {
  %a = om.object @C15() : () -> !om.class.type<@C15>
  %b = om.object @C15() : () -> !om.class.type<@C15>
  om.class.fields
}
om.class @C15() -> () {
  %a = om.object @C16() : () -> !om.class.type<@C16>
  %b = om.object @C16() : () -> !om.class.type<@C16>
  om.class.fields
}
om.class @C16() -> () {
  %a = om.object @C17() : () -> !om.class.type<@C17>
  %b = om.object @C17() : () -> !om.class.type<@C17>
  om.class.fields
}
om.class @C17() -> () {
  %a = om.object @C18() : () -> !om.class.type<@C18>
  %b = om.object @C18() : () -> !om.class.type<@C18>
  om.class.fields
}
om.class @C18() -> () {
  %a = om.object @C19() : () -> !om.class.type<@C19>
  %b = om.object @C19() : () -> !om.class.type<@C19>
  om.class.fields
}
om.class @C19() -> () {
  %a = om.object @C20() : () -> !om.class.type<@C20>
  %b = om.object @C20() : () -> !om.class.type<@C20>
  om.class.fields
}
om.class @C20() -> () {
  %a = om.object @C21() : () -> !om.class.type<@C21>
  %b = om.object @C21() : () -> !om.class.type<@C21>
  om.class.fields
}
om.class @C21() -> () {
  %a = om.object @C22() : () -> !om.class.type<@C22>
  %b = om.object @C22() : () -> !om.class.type<@C22>
  om.class.fields
}
om.class @C22() -> () {
  %a = om.object @C23() : () -> !om.class.type<@C23>
  %b = om.object @C23() : () -> !om.class.type<@C23>
  om.class.fields
}
om.class @C23() -> () {
  %a = om.object @C24() : () -> !om.class.type<@C24>
  %b = om.object @C24() : () -> !om.class.type<@C24>
  om.class.fields
}
om.class @C24() -> () {
  %a = om.object @C25() : () -> !om.class.type<@C25>
  %b = om.object @C25() : () -> !om.class.type<@C25>
  om.class.fields
}
om.class @C25() -> () {
  %a = om.object @C26() : () -> !om.class.type<@C26>
  %b = om.object @C26() : () -> !om.class.type<@C26>
  om.class.fields
}
om.class @C26() -> () {
  %a = om.object @C27() : () -> !om.class.type<@C27>
  %b = om.object @C27() : () -> !om.class.type<@C27>
  om.class.fields
}
om.class @C27() -> () {
  %a = om.object @C28() : () -> !om.class.type<@C28>
  %b = om.object @C28() : () -> !om.class.type<@C28>
  om.class.fields
}
om.class @C28() -> () {
  %a = om.object @C29() : () -> !om.class.type<@C29>
  %b = om.object @C29() : () -> !om.class.type<@C29>
  om.class.fields
}
om.class @C29() -> () {
  %a = om.object @C30() : () -> !om.class.type<@C30>
  %b = om.object @C30() : () -> !om.class.type<@C30>
  om.class.fields
}
om.class @C30() -> () {
  %a = om.object @C31() : () -> !om.class.type<@C31>
  %b = om.object @C31() : () -> !om.class.type<@C31>
  om.class.fields
}
om.class @C31() -> () {
  %a = om.object @C32() : () -> !om.class.type<@C32>
  %b = om.object @C32() : () -> !om.class.type<@C32>
  om.class.fields
}
om.class @C32() -> () {
  %a = om.object @C33() : () -> !om.class.type<@C33>
  %b = om.object @C33() : () -> !om.class.type<@C33>
  om.class.fields
}
om.class @C33() -> () {
  %a = om.object @C34() : () -> !om.class.type<@C34>
  %b = om.object @C34() : () -> !om.class.type<@C34>
  om.class.fields
}
om.class @C34() -> () {
  %a = om.object @C35() : () -> !om.class.type<@C35>
  %b = om.object @C35() : () -> !om.class.type<@C35>
  om.class.fields
}
om.class @C35() -> () {
  %a = om.object @C36() : () -> !om.class.type<@C36>
  %b = om.object @C36() : () -> !om.class.type<@C36>
  om.class.fields
}
om.class @C36() -> () {
  %a = om.object @C37() : () -> !om.class.type<@C37>
  %b = om.object @C37() : () -> !om.class.type<@C37>
  om.class.fields
}
om.class @C37() -> () {
  %a = om.object @C38() : () -> !om.class.type<@C38>
  %b = om.object @C38() : () -> !om.class.type<@C38>
  om.class.fields
}
om.class @C38() -> () {
  %a = om.object @C39() : () -> !om.class.type<@C39>
  %b = om.object @C39() : () -> !om.class.type<@C39>
  om.class.fields
}
om.class @C39() -> () {
  %a = om.object @C40() : () -> !om.class.type<@C40>
  %b = om.object @C40() : () -> !om.class.type<@C40>
  om.class.fields
}
om.class @C40() -> () {
  om.class.fields
}
om.class @Top() -> () {
  %c = om.object @C0() : () -> !om.class.type<@C0>
  om.class.fields
}
