// Linked into every test program that makes engine objects: when the tests are done, every object still alive (the
// loaded assets, and what a test left behind) is destroyed and freed, as the game does at its end, so that the leak
// checker of the sanitiser build sees only real leaks.
#include "Engine/Object/Object.h"

#include <gtest/gtest.h>

namespace
{
class FObjectShutdown : public ::testing::EmptyTestEventListener
{
public:
    void OnTestProgramEnd(const ::testing::UnitTest& /*UnitTest*/) override { DestroyAllObjects(); }
};

const bool bRegistered = []
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new FObjectShutdown);
    return true;
}();
} // namespace
