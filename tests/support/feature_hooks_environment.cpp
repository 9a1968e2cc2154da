#include "features/wiring/feature_hooks.h"

#include <gtest/gtest.h>

namespace {

// Screens built in the tests reach the other modules' pieces as the program's do.
class FeatureHooksEnvironment : public ::testing::Environment {
public:
    void SetUp() override { qw::registerFeatureHooks(); }
};

const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new FeatureHooksEnvironment);

}  // namespace
