# The statistics model's tests link libstatmodel.
if(TARGET statmodel)
  file(GLOB KRO_STATISTIC_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  foreach(src ${KRO_STATISTIC_TEST_SOURCES})
    get_filename_component(base ${src} NAME_WE)
    if(TARGET statistic_${base})
      target_link_libraries(statistic_${base} PRIVATE statmodel)
      target_compile_definitions(statistic_${base} PRIVATE
        KRO_TEST_SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples")
    endif()
  endforeach()
endif()

# The exported members of the library, as a kernel linking it sees them.
if(TARGET statmodel)
  add_test(NAME Statmodel.ExportsTheModelsMembers
    COMMAND ${CMAKE_COMMAND} -DLIB=$<TARGET_FILE:statmodel>
            -P ${CMAKE_CURRENT_LIST_DIR}/check_exports.cmake)
  set_tests_properties(Statmodel.ExportsTheModelsMembers PROPERTIES LABELS unit)
endif()

# The program test runs the built sample kernel.
if(TARGET statistic_statpass_test AND TARGET statpass)
  add_dependencies(statistic_statpass_test statpass)
  target_compile_definitions(statistic_statpass_test PRIVATE KRO_TEST_STATPASS="$<TARGET_FILE:statpass>")
endif()
