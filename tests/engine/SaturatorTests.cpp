#include "engine/Saturator.h"
#include <gtest/gtest.h>
TEST(Placeholder, Builds) { SUCCEED(); }
