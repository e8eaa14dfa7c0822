#pragma once

// The reason of a result that must have failed; a result that holds a
// value fails the test instead of passing as some reason.

#include <fpcard/Result.h>

#include <gtest/gtest.h>

namespace fpcard::testing {

template <typename R>
Reason ReasonOf(const R& result) {
    if (result.ok()) ADD_FAILURE() << "the call succeeded where it had to fail";
    return result.error().reason;
}

}  // namespace fpcard::testing
