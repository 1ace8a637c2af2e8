#include "om/OMDialect.h"
#include "gtest/gtest.h"
TEST(Attributes, Placeholder) {}
