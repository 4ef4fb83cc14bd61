#pragma once

#include <QCursor>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <vector>

class QWidget;

namespace kelvra {

// A cursor of several pictures shown in turn on a set of widgets; Qt cursors are still
// pictures, so a timer steps through the frames while the cursor is on.
class AnimatedCursor : public QObject {
    Q_OBJECT
  public:
    // Frames whose hot spot is at (hotX, hotY); `intervalMs` between frames.
    AnimatedCursor(const std::vector<QPixmap>& frames, int hotX, int hotY, int intervalMs);

    void start(const std::vector<QPointer<QWidget>>& widgets);
    void stop();
    bool running() const { return timer_.isActive(); }
    int frameCount() const { return static_cast<int>(cursors_.size()); }
    int currentFrame() const { return frame_; }

    // Shows the next frame now (the timer calls it).
    void advance();

  private:
    void apply();

    std::vector<QCursor> cursors_;
    std::vector<QPointer<QWidget>> widgets_;
    QTimer timer_;
    int frame_ = 0;
};

}  // namespace kelvra
