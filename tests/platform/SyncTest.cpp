/*
 * Checks the event and thread wrappers. A manual-reset event stays signalled through repeated
 * waits until ResetEvent. WaitForFirst reports the lowest-index handle among those set.
 * AfxBeginThread runs a procedure whose return value becomes the thread's exit code once it is
 * joined.
 */
#include "platform/Sync.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

TEST(Sync, ManualResetEventStaysSetUntilReset)
{
    CEvent event;
    ASSERT_TRUE(event.IsValid());
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
    event.SetEvent();
    event.SetEvent();
    EXPECT_EQ(event.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(event.Wait(0), WAIT_OBJECT_0);
    event.ResetEvent();
    EXPECT_FALSE(event.IsSet());
}

TEST(Sync, LowestSignalledSlotWins)
{
    CEvent quit, io, send;
    const OS_HANDLE fds[3] = {quit.Handle(), io.Handle(), send.Handle()};
    EXPECT_EQ(WaitForFirst(fds, 3, 10), WAIT_TIMEOUT);
    // As send, io and quit are set in turn, the answer moves from slot 2 down to slot 0.
    send.SetEvent();
    EXPECT_EQ(WaitForFirst(fds, 3, 0), WAIT_OBJECT_0 + 2);
    io.SetEvent();
    EXPECT_EQ(WaitForFirst(fds, 3, 0), WAIT_OBJECT_0 + 1);
    quit.SetEvent();
    EXPECT_EQ(WaitForFirst(fds, 3, 0), WAIT_OBJECT_0);
}

namespace {
UINT SetAndReturn(void* param)
{
    static_cast<CEvent*>(param)->SetEvent();
    return 100;
}
} // namespace

TEST(Sync, ThreadRunsProcedureAndJoins)
{
    CEvent event;
    auto thread = AfxBeginThread(SetAndReturn, &event);
    ASSERT_TRUE(thread);
    EXPECT_EQ(event.Wait(5000), WAIT_OBJECT_0);
    thread->Join();
    EXPECT_TRUE(thread->IsFinished());
    EXPECT_EQ(thread->ExitCode(), 100u);
}
