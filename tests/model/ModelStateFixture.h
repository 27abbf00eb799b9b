#pragma once
// Test helpers for the model's process-wide state (account list, security registry).
#include <gtest/gtest.h>

#include "model/ParsedTransaction.h"

namespace moxtest {

// Starts the model from a clean state and shuts it down again, whatever the test left behind.
class ScopedModelState {
public:
    ScopedModelState()
    {
        ModelShutdown();
        ModelStartup();
    }
    ~ScopedModelState() { ModelShutdown(); }
    ScopedModelState(const ScopedModelState &) = delete;
    ScopedModelState &operator=(const ScopedModelState &) = delete;
};

// Fixture for tests that create accounts or register securities.
class ModelStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ParsedAccounts().empty());
        ASSERT_FALSE(SecuritiesExist());
    }

private:
    ScopedModelState FState;
};

} // namespace moxtest
