# MLIR's and LLVM's imported library targets carry no include directories.
# Give them those of their own packages, so that linking `MLIR` and `LLVM`
# is enough to compile against them. Used by the build and, once MLIR has
# been found, by the installed package.
foreach(_tessark_lib MLIR LLVM)
  if(TARGET ${_tessark_lib})
    get_target_property(_tessark_dirs ${_tessark_lib}
      INTERFACE_INCLUDE_DIRECTORIES)
    if(NOT _tessark_dirs)
      set_target_properties(${_tessark_lib} PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${${_tessark_lib}_INCLUDE_DIRS}")
    endif()
  endif()
endforeach()
unset(_tessark_lib)
unset(_tessark_dirs)
