// Every program links this library, so these hold for every program: file
// offsets, inode numbers and times are 64 bits wide on every machine, 32-bit
// ones included (the top CMakeLists.txt asks the C library for them). A C
// library too old to give 64-bit time on a 32-bit machine stops the build
// here rather than build a program that fails in 2038.
#include <sys/types.h>

#include <ctime>

static_assert(sizeof(off_t) == 8, "off_t must be 64 bits: build with -D_FILE_OFFSET_BITS=64");
static_assert(sizeof(ino_t) == 8, "ino_t must be 64 bits: build with -D_FILE_OFFSET_BITS=64");
static_assert(sizeof(time_t) == 8, "time_t must be 64 bits: build with -D_TIME_BITS=64");
