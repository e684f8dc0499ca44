// What every benchmark needs: a failed step of the set-up ends the run
// with its reason rather than measuring a half-made data set.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/xbase/status.h"

namespace gardalis::bench {

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "benchmark set-up failed: %s\n", what.c_str());
    std::exit(1);
}

inline void must(const xbase::Status& st) {
    if (!st) fail(st.message());
}

template <class T>
T must(xbase::Result<T> r) {
    if (!r) fail(r.status().message());
    return std::move(r).value();
}

}  // namespace gardalis::bench
