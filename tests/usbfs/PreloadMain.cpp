// The usbfs tests' main: under umockdev's preload library, then GoogleTest.

#include "usbfs/Preload.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    fpcard::usbfs::EnsurePreload(argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
