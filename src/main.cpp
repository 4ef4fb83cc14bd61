/*
 * Runs the Qt application around one program state; the frame window closes in its own scope
 * before the state's link is destroyed.
 */
#include <QApplication>

#include "link/LinkLifecycle.h"
#include "shell/FrameWindow.h"
#include "shell/ProgramState.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    kelvra::ProgramState state;
    int code = 0;
    {
        kelvra::FrameWindow frame(state);
        frame.show();
        code = QApplication::exec();
    }
    kelvra::destroyLink(state.link);
    return code;
}
