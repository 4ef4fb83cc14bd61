#pragma once

#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "panes/PaneWidget.h"
#include "panes/VolumeWindow.h"
#include "panes/VolumeWindowLogic.h"
#include "shell/HelpCommand.h"
#include "shell/ProgramState.h"

class QAction;
class QMdiArea;

namespace kelvra {

class QtUserInterface;

// What the frame takes from its surroundings; tests replace them.
struct FrameOptions {
    std::string modulePath;     // the program's own path; empty: the running executable
    std::string computerName;   // empty: the host's name
    ProgramFinder findProgram;  // empty: the search path
};

// Command ids of the frame: the menu's, the palette's and the internal ones.
namespace FrameCommand {
inline constexpr int CreateVnaWindow = 10;
inline constexpr int CreatePcWindow = 11;
inline constexpr int Interface = 13;
inline constexpr int Copy = 14;
inline constexpr int Delete = 15;
inline constexpr int CreateFolder = 16;
inline constexpr int Exit = 17;
inline constexpr int Paste = 18;
inline constexpr int SelectAll = 19;
inline constexpr int CloseChildren = 20;
inline constexpr int FileFilter = 21;
inline constexpr int Help = 25;
inline constexpr int About = 26;
inline constexpr int Rename = 28;
inline constexpr int Refresh = 33;
}  // namespace FrameCommand

// The program's frame: the "KELVRA" menu and the window area holding the PC window and the
// VNA window. It dispatches the commands to the file operations and shuts the program down in
// order when it closes.
class FrameWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit FrameWindow(ProgramState& state, FrameOptions options = {});
    ~FrameWindow() override;

    // A command as the menu, the palette or the frame itself sends it.
    void command(int id);

    QtUserInterface& ui() { return *ui_; }
    QMdiArea& mdiClient() { return *mdiClient_; }
    VolumeWindow* pcWindow() const { return pcWindow_; }
    VolumeWindow* vnaWindow() const { return vnaWindow_; }
    const HelpCommand& helpCommand() const { return help_; }
    QAction* action(int id) const;

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void runCommand(int id);
    void createMenu();
    void startUp();
    void createVolumeWindow(Side side);
    void closeChildren();
    void shutDown();
    void runInterface();
    void askFileFilter();
    void selectAll();
    void showHelp();
    void focusPcAndTile();

    ProgramState& state_;
    FrameOptions options_;
    std::unique_ptr<QtUserInterface> ui_;
    QMdiArea* mdiClient_ = nullptr;
    std::vector<QAction*> actions_;
    VolumeMouseState mouse_;
    PaneMetrics metrics_;
    HelpCommand help_;
    QPointer<VolumeWindow> pcWindow_;
    QPointer<VolumeWindow> vnaWindow_;
    bool firstPaintSeen_ = false;
    bool startUpDone_ = false;
    bool shutDownDone_ = false;
};

}  // namespace kelvra
