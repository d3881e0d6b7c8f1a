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
