#include "platform_math/mathml_layout.h"
#include <gtest/gtest.h>
