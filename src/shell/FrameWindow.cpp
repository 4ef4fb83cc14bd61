#include "shell/FrameWindow.h"

#include <QMdiArea>
#include <QString>

#include "platform/HostServices.h"

namespace kelvra {

FrameWindow::FrameWindow(QWidget* parent) : QMainWindow(parent) {
    const VersionRecord& version = versionRecord();
    setWindowTitle(QString::fromUtf8(version.fileDescription.data(),
                                     static_cast<int>(version.fileDescription.size())) +
                   QLatin1Char(' ') +
                   QString::fromUtf8(version.productVersion.data(),
                                     static_cast<int>(version.productVersion.size())));
    setGeometry(100, 100, 800, 600);
    mdiClient_ = new QMdiArea(this);
    setCentralWidget(mdiClient_);
}

}  // namespace kelvra
