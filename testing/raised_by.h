#ifndef GEOSHIFT_TESTING_RAISED_BY_H_
#define GEOSHIFT_TESTING_RAISED_BY_H_

// For unit tests: the error a piece raises outside a run.

#include <gtest/gtest.h>

#include "core/run_state.h"

namespace geoshift {

// Runs f, which must raise; returns the error it raised (a test failure when it raised none).
template <typename F>
UnhandledRunError RaisedBy(F f) {
  try {
    f();
  } catch (const UnhandledRunError& e) {
    return e;
  }
  ADD_FAILURE() << "no error was raised";
  return UnhandledRunError{0, 0, 0};
}

}  // namespace geoshift

#endif  // GEOSHIFT_TESTING_RAISED_BY_H_
