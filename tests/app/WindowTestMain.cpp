// The window's tests need one QApplication; they run on the offscreen
// platform unless the environment asks for another.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pelorun"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
