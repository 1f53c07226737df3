/*
 * Checks a scope guard that marks a shared word while a command runs and refuses a second one
 * meanwhile. The word returns to 0 when the holder's scope ends, also by an exception.
 */
#include "capture/ReentryGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(ReentryGuard, OnlyTheGuardThatSetTheWordClearsIt)
{
    LONG word = 0;
    {
        CReentryGuard first(&word);
        ASSERT_TRUE(first.TryAcquire(4));
        EXPECT_EQ(word, 4);
        {
            // A failed attempt makes this guard give up the word, so its destructor must not write
            // 0 over the 4.
            CReentryGuard second(&word);
            EXPECT_FALSE(second.TryAcquire(9));
            EXPECT_EQ(word, 4);
        }
        EXPECT_EQ(word, 4) << "the refused guard's end leaves the running command's word";
    }
    EXPECT_EQ(word, 0);
}

TEST(ReentryGuard, WordIsClearedWhenAnExceptionLeavesTheScope)
{
    LONG word = 0;
    try
    {
        CReentryGuard guard(&word);
        ASSERT_TRUE(guard.TryAcquire(1));
        throw std::runtime_error("capture failed");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(word, 0);
}

TEST(ReentryGuard, NullWordIsNeverAcquired)
{
    // Without a word there is nothing to mark, so the attempt reports failure.
    CReentryGuard guard(nullptr);
    EXPECT_FALSE(guard.TryAcquire(2));
}

TEST(ReentryGuard, GuardThatNeverTriedStillClearsTheWord)
{
    // A guard holds the word from construction: its end writes 0 unless an attempt failed.
    LONG word = 5;
    {
        CReentryGuard guard(&word);
    }
    EXPECT_EQ(word, 0);
}
