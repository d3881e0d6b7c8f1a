# The model writer's tests compile and run the C they generate with the C
# compiler of the build.
if(TARGET libdatacore_codegen_KRODGenCModel_test)
  target_compile_definitions(libdatacore_codegen_KRODGenCModel_test PRIVATE
    KRO_TEST_CC="${CMAKE_C_COMPILER}")
endif()
