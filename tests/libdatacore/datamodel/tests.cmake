# User-function fixtures: libraries named UserFunc.exe, each in a directory
# of its own below <build>/tests/userfunc, an object file for the linker,
# and a probe that looks a function up in a process of its own.
set(KRO_USERFUNC_SOURCES ${CMAKE_CURRENT_LIST_DIR}/userfunc)
set(KRO_USERFUNC_DIR ${CMAKE_CURRENT_BINARY_DIR}/userfunc)
set(KRO_USERFUNC_TARGETS)
foreach(lib myfunc nomain failing clash)
  add_library(userfunc_${lib} MODULE ${KRO_USERFUNC_SOURCES}/${lib}.cpp)
  target_link_libraries(userfunc_${lib} PRIVATE datacore)
  set_target_properties(userfunc_${lib} PROPERTIES
    PREFIX "" OUTPUT_NAME UserFunc SUFFIX ".exe"
    LIBRARY_OUTPUT_DIRECTORY ${KRO_USERFUNC_DIR}/${lib})
  list(APPEND KRO_USERFUNC_TARGETS userfunc_${lib})
endforeach()
add_library(userfunc_object OBJECT ${KRO_USERFUNC_SOURCES}/objfunc.cpp)
add_executable(userfunc_probe ${KRO_USERFUNC_SOURCES}/probe.cpp)
target_link_libraries(userfunc_probe PRIVATE datacore)
target_compile_definitions(userfunc_probe PRIVATE ${KRO_TEST_DEFINITIONS})

if(TARGET libdatacore_datamodel_kroUserFunctions_test)
  add_dependencies(libdatacore_datamodel_kroUserFunctions_test
    ${KRO_USERFUNC_TARGETS} userfunc_object userfunc_probe)
  target_compile_definitions(libdatacore_datamodel_kroUserFunctions_test PRIVATE
    KRO_TEST_USERFUNC_DIR="${KRO_USERFUNC_DIR}"
    KRO_TEST_USER_OBJECT="$<TARGET_OBJECTS:userfunc_object>"
    KRO_TEST_USERFUNC_PROBE="$<TARGET_FILE:userfunc_probe>")
endif()
