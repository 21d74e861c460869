// The end-to-end test of the six pipelines of performance changes, returns and return changes.
#include <gtest/gtest.h>
