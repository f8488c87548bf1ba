#include "host/win/console_keys.h"

#include <gtest/gtest.h>

TEST(ConsoleKeysTest, Placeholder) {}
