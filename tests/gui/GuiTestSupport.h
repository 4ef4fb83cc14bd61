#pragma once

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

namespace kelvra::test {

// A bare frame to own the dialogs: a main window with a central widget, shown.
class TestFrame : public QMainWindow {
  public:
    TestFrame() {
        setCentralWidget(new QWidget(this));
        setGeometry(100, 100, 800, 600);
        show();
    }
};

// The frame's menu as the later frame builds it: actions carry their command ids in their data.
inline std::vector<QAction*> addFrameMenu(QMainWindow& frame) {
    std::vector<QAction*> actions;
    const auto add = [&](auto* owner, const char* text, int id) {
        QAction* action = owner->addAction(QString::fromLatin1(text));
        action->setData(id);
        actions.push_back(action);
        return action;
    };
    QMenu* file = frame.menuBar()->addMenu("&File");
    add(file, "Select All", 19);
    add(file, "Copy", 14);
    add(file, "Paste", 18);
    add(file, "Delete", 15);
    add(file, "Rename", 28);
    add(file, "Create Folder", 16);
    add(file, "File Filter", 21);
    file->addSeparator();
    add(file, "&Refresh", 33);
    file->addSeparator();
    add(file, "Exit", 17);
    add(frame.menuBar(), "&Interface", 13);
    QMenu* help = frame.menuBar()->addMenu("&Help");
    add(help, "&About", 26);
    add(help, "&Help", 25);
    return actions;
}

inline QAction* actionWithId(const std::vector<QAction*>& actions, int id) {
    for (QAction* action : actions) {
        if (action->data().toInt() == id) {
            return action;
        }
    }
    return nullptr;
}

// Acts on the next modal dialog once its loop runs. A dialog that `interact` leaves open is
// ended and reported, so a dialog that does not close fails the test instead of hanging it.
class ModalDriver {
  public:
    explicit ModalDriver(std::function<void(QDialog&)> interact) : interact_(std::move(interact)) {
        poll_.setInterval(0);
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            poll_.stop();
            interact_(*dialog);
            ran_ = true;
            if (dialog->isVisible()) {
                leftOpen_ = true;
                dialog->done(-99);
            }
        });
        poll_.start();
    }

    bool ran() const { return ran_; }
    bool leftOpen() const { return leftOpen_; }

  private:
    std::function<void(QDialog&)> interact_;
    QTimer poll_;
    bool ran_ = false;
    bool leftOpen_ = false;
};

// The widget as it is drawn now.
inline QImage picture(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace kelvra::test
