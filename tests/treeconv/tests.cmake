# The tree converter's tests link its objects; the C program loads the
# converter library with dlopen and calls kroTreeClassConvertV6XML by name.
foreach(t treeconv_TreeFile_test treeconv_kroTreeClassConvertV6XML_test treeconv_treeconv_test)
  if(TARGET ${t})
    target_link_libraries(${t} PRIVATE treeconv_objects)
    target_compile_definitions(${t} PRIVATE KRO_TEST_SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples")
    add_dependencies(${t} treeconv)
  endif()
endforeach()

add_executable(treeconv_dlopen_test ${CMAKE_CURRENT_SOURCE_DIR}/treeconv/dlopen_convert.c)
target_link_libraries(treeconv_dlopen_test PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(treeconv_dlopen_test treeconv_lib)
add_test(NAME TreeconvDlopen.ConvertsTheSample
  COMMAND treeconv_dlopen_test $<TARGET_FILE:treeconv_lib>
          ${CMAKE_SOURCE_DIR}/samples/credit.tree ${CMAKE_CURRENT_BINARY_DIR}/dlopen_credit.xml)
set_tests_properties(TreeconvDlopen.ConvertsTheSample PROPERTIES LABELS unit)
