#include <cstdio>
#include <cstdlib>

#include "Fuzz/FuzzInput.hpp"

namespace tovrin::fuzz {

void fail(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

} // namespace tovrin::fuzz
