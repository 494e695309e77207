// The supervisor's calls onto the window's thread: run there while the
// caller waits, and never a wait that outlives the window.
#include "win/FrontCalls.h"

#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

// A bound on each wait, so a call that never wakes the owner fails the test instead of hanging it.
constexpr int DEADLINE_MS = 10000;

// The owner's side: a wake sets an event, as the posted message would.
struct OWNER {
    CEvent woken;
    std::atomic<bool> bReachable{true};
    // The wake given to CFrontCalls: false once bReachable is cleared, otherwise it sets woken and
    // reports success.
    CFrontCalls calls{[this] {
        if (!bReachable) return false;
        woken.SetEvent();
        return true;
    }};
};

} // namespace

TEST(FrontCalls, RunsOnTheOwnersThreadWhileTheCallerWaits)
{
    OWNER owner;
    // Atomic because the call writes it on another thread while this one reads it.
    std::atomic<std::thread::id> ranOn{};
    auto caller = std::async(std::launch::async, [&] {
        return owner.calls.Call([&] { ranOn = std::this_thread::get_id(); });
    });
    ASSERT_EQ(owner.woken.Wait(DEADLINE_MS), WAIT_OBJECT_0);
    // Woken but not yet run: the caller must still be blocked, which a zero-length wait shows
    // without blocking the test.
    EXPECT_EQ(caller.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout) << "returned before it ran";
    owner.calls.RunPending();
    EXPECT_TRUE(caller.get());
    // The call ran on the test's thread, the one that made OWNER and called RunPending.
    EXPECT_EQ(ranOn.load(), std::this_thread::get_id());
}

TEST(FrontCalls, OnTheOwnersThreadRunsAtOnce)
{
    OWNER owner;
    bool bRan = false;
    EXPECT_TRUE(owner.calls.Call([&] { bRan = true; }));
    EXPECT_TRUE(bRan);
    // It ran inline, so no wake was needed.
    EXPECT_FALSE(owner.woken.IsSet());
}

TEST(FrontCalls, CloseReleasesAWaitingCallerWithoutRunningIt)
{
    OWNER owner;
    std::atomic<bool> bRan{false};
    auto caller = std::async(std::launch::async, [&] { return owner.calls.Call([&] { bRan = true; }); });
    ASSERT_EQ(owner.woken.Wait(DEADLINE_MS), WAIT_OBJECT_0);
    owner.calls.Close();
    EXPECT_FALSE(caller.get());
    // A pending call dropped by Close must not run later, and none is left counted as waiting.
    owner.calls.RunPending();
    EXPECT_FALSE(bRan.load());
    EXPECT_EQ(owner.calls.Waiting(), 0);
}

TEST(FrontCalls, AfterCloseEveryCallFailsAtOnce)
{
    OWNER owner;
    owner.calls.Close();
    bool bRan = false;
    EXPECT_FALSE(owner.calls.Call([&] { bRan = true; }));
    auto caller = std::async(std::launch::async, [&] { return owner.calls.Call([&] { bRan = true; }); });
    EXPECT_FALSE(caller.get());
    EXPECT_FALSE(bRan);
    EXPECT_FALSE(owner.woken.IsSet());
}

TEST(FrontCalls, AWindowThatCannotBeReachedFailsTheCall)
{
    OWNER owner;
    // The wake now fails, so Call must return false at once rather than wait out the deadline, and
    // must leave nothing queued.
    owner.bReachable = false;
    bool bRan = false;
    auto caller = std::async(std::launch::async, [&] { return owner.calls.Call([&] { bRan = true; }); });
    EXPECT_FALSE(caller.get());
    EXPECT_EQ(owner.calls.Waiting(), 0);
    EXPECT_FALSE(bRan);
}
