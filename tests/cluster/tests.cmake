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

# A C99 program includes the installed header (the build tree's copy of it),
# loads libsegconv with dlopen, binds the four functions by name and scores
# the hand-written documents and the converted sample, then runs the bad
# calls.
add_executable(segconv_dlopen_score ${CMAKE_CURRENT_LIST_DIR}/dlopen_score.c)
target_include_directories(segconv_dlopen_score BEFORE PRIVATE ${KRO_PUBLIC_INCLUDE_DIR})
target_compile_options(segconv_dlopen_score PRIVATE -pedantic-errors)
set_target_properties(segconv_dlopen_score PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON
                                                      C_EXTENSIONS OFF)
target_link_libraries(segconv_dlopen_score PRIVATE ${CMAKE_DL_LIBS} m)
add_dependencies(segconv_dlopen_score segconv_lib)
add_test(NAME SegconvDlopen.ScoresRecords
  COMMAND segconv_dlopen_score $<TARGET_FILE:segconv_lib> ${CMAKE_SOURCE_DIR}/tests/data
          ${CMAKE_SOURCE_DIR}/samples/households.res ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(SegconvDlopen.ScoresRecords PROPERTIES LABELS unit)

# The shared object exports the four functions under their plain names.
add_test(NAME SegconvDlopen.ExportsThePlainNames
  COMMAND sh -c "nm -D --defined-only \"$1\" | awk '{print $3}' > \"$2\" && for f in kroDemogrClusterConvertV6XML kroDemogrClusterApply_openL kroDemogrClusterApply_fetch kroDemogrClusterApply_close; do grep -qx \"$f\" \"$2\" || { echo \"$f is not exported\"; exit 1; }; done"
          sh $<TARGET_FILE:segconv_lib> ${CMAKE_CURRENT_BINARY_DIR}/segconv_exports.txt)
set_tests_properties(SegconvDlopen.ExportsThePlainNames PROPERTIES LABELS unit)

# The sample caller scores the bundled rows against the converted sample.
add_test(NAME SegconvSample.ScoresTheBundledRows
  COMMAND sh -c "\"$1\" \"$2\" \"$4/sample_households.xml\" && \"$3\" \"$4/sample_households.xml\" \"$5\" > \"$4/sample_scores.txt\" && cmp \"$4/sample_scores.txt\" \"$6\""
          sh $<TARGET_FILE:segconv> ${CMAKE_SOURCE_DIR}/samples/households.res
          $<TARGET_FILE:clusterscore> ${CMAKE_CURRENT_BINARY_DIR}
          ${CMAKE_SOURCE_DIR}/samples/households.rows
          ${CMAKE_SOURCE_DIR}/tests/data/cluster/households_rows.txt)
set_tests_properties(SegconvSample.ScoresTheBundledRows PROPERTIES LABELS unit)
