# The clustering tests link the clustering objects.
if(TARGET cluster_objects)
  file(GLOB KRO_CLUSTER_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  foreach(src ${KRO_CLUSTER_TEST_SOURCES})
    get_filename_component(base ${src} NAME_WE)
    if(TARGET cluster_${base})
      target_link_libraries(cluster_${base} PRIVATE cluster_objects)
      target_compile_definitions(cluster_${base} PRIVATE KRO_TEST_SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples")
    endif()
  endforeach()
endif()

# The program test runs the built segconv.
if(TARGET cluster_segconv_test)
  add_dependencies(cluster_segconv_test segconv)
endif()

# A C program loads libsegconv with dlopen, binds kroDemogrClusterConvertV6XML
# by name and converts the sample into its golden document.
add_executable(segconv_dlopen_test ${CMAKE_CURRENT_LIST_DIR}/dlopen_convert.c)
target_link_libraries(segconv_dlopen_test PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(segconv_dlopen_test segconv_lib)
add_test(NAME SegconvDlopen.ConvertsTheSample
  COMMAND segconv_dlopen_test $<TARGET_FILE:segconv_lib>
          ${CMAKE_SOURCE_DIR}/samples/households.res ${CMAKE_CURRENT_BINARY_DIR}/dlopen_households.xml
          ${CMAKE_SOURCE_DIR}/tests/data/cluster/households.xml)
set_tests_properties(SegconvDlopen.ConvertsTheSample PROPERTIES LABELS unit)
