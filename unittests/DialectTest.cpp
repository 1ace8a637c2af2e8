#include "om/OMDialect.h"
#include "gtest/gtest.h"
TEST(Dialect, Loads) {}
