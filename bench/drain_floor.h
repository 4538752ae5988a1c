#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Runs `program` with `argument`, reads its standard output through a pipe of `pipe_size`
   bytes into a growing buffer until end of file, reaps it and returns the number of bytes
   read, or -1 on a failure. */
long drain_floor(const char* program, const char* argument, int pipe_size);

#ifdef __cplusplus
}
#endif
