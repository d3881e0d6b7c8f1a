/* Loads the converter library as a caller in C would, binds
   kroTreeClassConvertV6XML by its plain name and converts a tree file.
   Usage: dlopen_convert LIBRARY INPUT OUTPUT. Exit 0 when the call returns 0
   and the output holds a PMML TreeModel document. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

typedef short (*ConvertFn)(const char*, const char*);

int main(int argc, char** argv) {
  void* lib;
  ConvertFn convert;
  short rc;
  FILE* out;
  char text[4096];
  size_t n;

  if (argc != 4) {
    fprintf(stderr, "usage: %s LIBRARY INPUT OUTPUT\n", argv[0]);
    return 2;
  }
  lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  *(void**)(&convert) = dlsym(lib, "kroTreeClassConvertV6XML");
  if (convert == NULL) {
    fprintf(stderr, "dlsym: %s\n", dlerror());
    return 1;
  }
  rc = convert(argv[2], argv[3]);
  if (rc != 0) {
    fprintf(stderr, "kroTreeClassConvertV6XML returned %d\n", rc);
    return 1;
  }
  out = fopen(argv[3], "r");
  if (out == NULL) {
    fprintf(stderr, "no output %s\n", argv[3]);
    return 1;
  }
  n = fread(text, 1, sizeof text - 1, out);
  text[n] = '\0';
  fclose(out);
  if (strncmp(text, "<?xml version=\"1.0\"", 19) != 0 || strstr(text, "><TreeModel modelName=\"Credit risk\"") == NULL) {
    fprintf(stderr, "unexpected document:\n%s\n", text);
    return 1;
  }
  return 0;
}
