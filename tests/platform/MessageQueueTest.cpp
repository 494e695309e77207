/*
 * Exercises the queue from both sides: posted messages come back in order past the starting
 * capacity, and a SendCall from another thread runs only when the owning thread pumps. Close turns
 * a waiting or later SendCall into FALSE without running it. A wake callback fires for both posts
 * and calls, so another loop can serve them through RunPendingCalls.
 */
#include "platform/MessageQueue.h"
#include "platform/Thread.h"
#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(MessageQueue, KeepsOrderAndGrowsWhenFull)
{
    // A capacity of 2 with five posts forces the queue to grow while it keeps first-in, first-out
    // order.
    CMessageQueue queue(2);
    for (UINT i = 0; i < 5; ++i) queue.PostMessage(0x400 + i, i, -static_cast<LPARAM>(i));
    for (UINT i = 0; i < 5; ++i) {
        MSG msg;
        ASSERT_TRUE(queue.GetMessage(msg, 0));
        EXPECT_EQ(msg.message, 0x400 + i);
        EXPECT_EQ(msg.wParam, i);
    }
    MSG msg;
    EXPECT_FALSE(queue.GetMessage(msg, 10));
}

TEST(MessageQueue, SendCallRunsOnThePumpingThread)
{
    CMessageQueue queue;
    std::atomic<bool> ran{false};
    std::thread::id ranOn;
    std::thread caller([&] {
        // SendCall blocks until this thread's GetMessage runs the call, and the post after it
        // gives that loop a message to return on.
        EXPECT_TRUE(queue.SendCall([&] { ranOn = std::this_thread::get_id(); ran = true; }));
        queue.PostMessage(1, 0, 0);
    });
    MSG msg;
    while (!queue.GetMessage(msg, 5000)) {}
    caller.join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(MessageQueue, CloseReleasesAWaitingCaller)
{
    CMessageQueue queue;
    std::atomic<int> result{-1};
    std::thread caller([&] { result = queue.SendCall([] { FAIL() << "must not run after Close"; }); });
    // Close is repeated because the caller may reach SendCall only after an earlier Close.
    while (result == -1) {
        queue.Close();  // the pump never serves it; Close alone must release it
        std::this_thread::yield();
    }
    caller.join();
    EXPECT_EQ(result, FALSE);
    EXPECT_FALSE(queue.SendCall([] {}));
}

TEST(MessageQueue, WakeCallTellsAnotherLoopOfMessagesAndCalls)
{
    CMessageQueue queue;
    CEvent wake;
    queue.SetWakeCall([&wake] { wake.SetEvent(); });
    queue.PostMessage(7, 0, 0);
    EXPECT_TRUE(wake.IsSet());
    wake.ResetEvent();
    std::thread caller([&] { EXPECT_TRUE(queue.SendCall([] {})); });
    ASSERT_EQ(wake.Wait(5000), WAIT_OBJECT_0);
    while (queue.WaitingCalls() == 0) std::this_thread::yield();
    queue.RunPendingCalls();
    caller.join();
    EXPECT_EQ(queue.WaitingCalls(), 0);
}
