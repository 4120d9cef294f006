// The tests run with the x87 mode the installer's start-up selects.
#include <gtest/gtest.h>

#include "payload/x87.h"

int main(int argc, char** argv) {
  quorvex::SetExtendedPrecisionFpu();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
