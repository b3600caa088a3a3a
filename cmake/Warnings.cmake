# morlan_warnings(target): the warning set every target of the tree builds with.
# MORLAN_WERROR makes them errors (CI and the test build turn it on); a plain
# build stays buildable on a compiler that warns where this one does not.
option(MORLAN_WERROR "Treat compiler warnings as errors" OFF)

function(morlan_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wnull-dereference
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
  # GCC 12 at -O2 and above reports -Wrestrict inside std::string's own
  # inlined copies (assigning or prepending a literal; GCC bug 105329): noise
  # that no code of ours can cause, since the tree uses no restrict pointers.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(MORLAN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
