#include <QApplication>

#include "shell/FrameWindow.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    kelvra::FrameWindow frame;
    frame.show();
    return QApplication::exec();
}
