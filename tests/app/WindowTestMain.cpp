// The window's tests need one QApplication, set up as the program sets up
// its own; they run on the offscreen platform unless the environment asks
// for another.
#include "app/ToolkitSetup.h"

#include <QApplication>

#include <gtest/gtest.h>

// Qt is not built for ThreadSanitizer: the memory work it does through the
// sanitizer's interceptors (copies, allocations handed to its own worker
// threads) has no ordering the sanitizer can see, so it reports races inside
// Qt. Those interceptor calls from uninstrumented libraries are ignored in
// the window's tests; every access our own code makes, on any thread and
// from any Qt callback, is still checked. TSAN_OPTIONS adds to this.
extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's record of every job goes to the build tree, never to the
    // home of whoever runs the tests.
    qputenv("XDG_STATE_HOME", PELORUN_TEST_STATE_HOME);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pelorun"));
    // As the program runs: Chinese toolkit texts, the classic style.
    SetUpWindowToolkit(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
