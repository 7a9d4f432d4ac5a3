// Built only into the JSON tests that read numbers with the fast_float kept
// in third_party/: stops the build if another one is found first.
#include <fast_float/fast_float.h>

#if !defined(FASTFLOAT_VERSION_MAJOR) || FASTFLOAT_VERSION_MAJOR != 8
#error "the JSON tests of fast_float 8 found another fast_float first"
#endif
