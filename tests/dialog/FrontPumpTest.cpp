// The pump that carries the port's notifications and the supervisor's
// calls onto the window's thread: in order, run there while the caller
// waits, one wake-up for a burst, and never a wait that outlives the window.
#include "dialog/FrontPump.h"

#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace {

constexpr int DEADLINE_MS = 10000;

// The window's side: a wake sets an event, as the posted message would.
struct WINDOW {
    CEvent woken;
    std::atomic<int> nWakes{0};
    std::vector<MSG> received;
    std::vector<std::thread::id> receivedOn;
    CFrontPump pump{[this] {
                        ++nWakes;
                        woken.SetEvent();
                    },
                    [this](const MSG& msg) {
                        received.push_back(msg);
                        receivedOn.push_back(std::this_thread::get_id());
                    }};

    // Serves the pump whenever woken, until done().
    bool ServeUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(DEADLINE_MS);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (woken.Wait(5) == WAIT_OBJECT_0) {
                woken.ResetEvent();
                pump.Pump();
            }
        }
        return true;
    }
};

TEST(FrontPump, NotificationsArriveInOrderOnTheWindowsThreadWithOneWakeForABurst)
{
    WINDOW window;
    std::thread poster([&] {
        for (UINT i = 0; i < 100; ++i) window.pump.PostMessage(WM_USER + 7, i, 1);
    });
    poster.join();
    EXPECT_EQ(window.nWakes.load(), 1) << "nothing was pumped between the posts";
    ASSERT_TRUE(window.ServeUntil([&] { return window.received.size() == 100; }));
    for (UINT i = 0; i < 100; ++i) {
        EXPECT_EQ(window.received[i].wParam, i);
        EXPECT_EQ(window.receivedOn[i], std::this_thread::get_id());
    }
    window.pump.PostMessage(WM_USER + 7, 100, 1);
    EXPECT_EQ(window.nWakes.load(), 2) << "a post after a pump wakes again";
}

TEST(FrontPump, ACallRunsOnTheWindowsThreadWhileTheCallerWaits)
{
    WINDOW window;
    std::atomic<std::thread::id> ranOn{};
    auto caller = std::async(std::launch::async, [&] {
        return window.pump.Call([&] { ranOn = std::this_thread::get_id(); });
    });
    ASSERT_EQ(window.woken.Wait(DEADLINE_MS), WAIT_OBJECT_0);
    EXPECT_EQ(caller.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout) << "returned before it ran";
    ASSERT_TRUE(window.ServeUntil([&] { return caller.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(caller.get());
    EXPECT_EQ(ranOn.load(), std::this_thread::get_id());

    // On the window's own thread the call runs at once.
    bool bRan = false;
    EXPECT_TRUE(window.pump.Call([&] { bRan = true; }));
    EXPECT_TRUE(bRan);
}

// The window's thread never pumps here, as when it is busy ending.
TEST(FrontPump, ClosingReleasesAWaitingCallerWithoutRunningIt)
{
    WINDOW window;
    std::atomic<bool> bRan{false};
    auto caller = std::async(std::launch::async, [&] { return window.pump.Call([&] { bRan = true; }); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(DEADLINE_MS);
    while (window.pump.WaitingCalls() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_EQ(window.pump.WaitingCalls(), 1) << "the caller never came to wait";
    window.pump.CloseCalls();
    EXPECT_FALSE(caller.get());
    EXPECT_FALSE(window.pump.Call([] {})) << "closed for good, on the window's thread too";
    auto late = std::async(std::launch::async, [&] { return window.pump.Call([&] { bRan = true; }); });
    EXPECT_FALSE(late.get());
    window.pump.Pump();
    EXPECT_FALSE(bRan.load()) << "a withdrawn call never runs later";
}

TEST(FrontPump, ClosedMessagesAreDropped)
{
    WINDOW window;
    window.pump.PostMessage(WM_USER + 7, 1, 1);
    window.pump.CloseMessages();
    window.pump.PostMessage(WM_USER + 7, 2, 1);
    window.pump.Pump();
    EXPECT_TRUE(window.received.empty());
}

} // namespace
