#pragma once
// The location number of an error is the source line of the program's failing call:
// frame services take the caller's std::source_location and stamp it on errors that
// leave them without one.

#include <source_location>

#include "platform/error.h"

namespace kps {

template <class Body>
decltype(auto) atLocation(std::source_location where, Body&& body) {
  try {
    return body();
  } catch (Error& error) {
    if (error.location() == 0) error.setLocation(where.line());
    throw;
  }
}

}  // namespace kps
