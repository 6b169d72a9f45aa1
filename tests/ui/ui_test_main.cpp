#include <gtest/gtest.h>

#include <QApplication>

// Widget tests run on Qt's offscreen platform unless told otherwise.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Multi Tarlo Api"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
