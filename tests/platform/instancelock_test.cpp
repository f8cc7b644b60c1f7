// The single-instance lock admits one holder at a time.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/system/instancelock.h"

using plat::InstanceLock;

TEST(InstanceLock, SecondHolderFailsUntilReleased) {
    // The name passed to acquire() also names the lock file in the runtime directory, so holders
    // of one name meet at one path.
    EXPECT_EQ(InstanceLock::lockPath(InstanceLock::kTavInstance),
              std::string(std::getenv("XDG_RUNTIME_DIR")) + "/MutexObject_TAV.lock");
    InstanceLock first, second;
    ASSERT_TRUE(first.acquire(InstanceLock::kTavInstance));
    EXPECT_TRUE(first.acquire(InstanceLock::kTavInstance));   // already held by it
    // A second object in the same process is refused just as another program would be.
    EXPECT_FALSE(second.acquire(InstanceLock::kTavInstance));
    EXPECT_FALSE(second.isHeld());
    EXPECT_TRUE(second.acquire("OtherName"));                 // names are independent
    first.release();
    EXPECT_TRUE(second.acquire(InstanceLock::kTavInstance));
    {
        InstanceLock third;
        EXPECT_FALSE(third.acquire(InstanceLock::kTavInstance));
    }
    // The name has to be free again here, or the scoped lock below could not take it.
    second.release();
    {
        InstanceLock scoped;
        EXPECT_TRUE(scoped.acquire(InstanceLock::kTavInstance));
    }
    EXPECT_TRUE(first.acquire(InstanceLock::kTavInstance));   // the destructor released it
}
