/* Loads the segconv library as a caller in C would, binds
   kroDemogrClusterConvertV6XML by its plain name (with the type its header
   declares, which must compile as C) and converts a model file.
   Usage: dlopen_convert LIBRARY INPUT OUTPUT EXPECTED. Exit 0 when the call
   returns 0 and OUTPUT holds exactly the bytes of EXPECTED. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cluster/kroDemogrCluster.h"

typedef __typeof__(kroDemogrClusterConvertV6XML) ConvertFn;

/* The file's bytes in a new buffer, its length in *n; NULL when unreadable. */
static char* slurp(const char* path, long* n) {
  FILE* f = fopen(path, "rb");
  char* text;
  if (f == NULL) return NULL;
  fseek(f, 0, SEEK_END);
  *n = ftell(f);
  fseek(f, 0, SEEK_SET);
  text = malloc((size_t)*n + 1);
  if (text != NULL && fread(text, 1, (size_t)*n, f) != (size_t)*n) {
    free(text);
    text = NULL;
  }
  fclose(f);
  return text;
}

int main(int argc, char** argv) {
  void* lib;
  ConvertFn* convert;
  short rc;
  char *got, *want;
  long nGot = 0, nWant = 0;
  int same;

  if (argc != 5) {
    fprintf(stderr, "usage: %s LIBRARY INPUT OUTPUT EXPECTED\n", argv[0]);
    return 2;
  }
  lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  *(void**)(&convert) = dlsym(lib, "kroDemogrClusterConvertV6XML");
  if (convert == NULL) {
    fprintf(stderr, "dlsym: %s\n", dlerror());
    return 1;
  }
  rc = convert(argv[2], argv[3]);
  if (rc != 0) {
    fprintf(stderr, "kroDemogrClusterConvertV6XML returned %d\n", rc);
    return 1;
  }
  got = slurp(argv[3], &nGot);
  want = slurp(argv[4], &nWant);
  same = got != NULL && want != NULL && nGot == nWant && memcmp(got, want, (size_t)nGot) == 0;
  if (!same) fprintf(stderr, "%s differs from %s\n", argv[3], argv[4]);
  free(got);
  free(want);
  dlclose(lib);
  return same ? 0 : 1;
}
