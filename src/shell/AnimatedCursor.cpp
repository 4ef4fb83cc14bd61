/*
 * Turns a list of pixmaps into cursors with one hot spot and steps through them on a timer. start
 * records the widgets, shows frame 0 and runs the timer only when there is more than one frame.
 * Each tick, advance moves to the next frame and apply sets it on every widget that still exists.
 * stop halts the timer and forgets the widgets, but leaves on them whatever cursor they last
 * received.
 */
#include "shell/AnimatedCursor.h"

#include <QWidget>

namespace kelvra {

AnimatedCursor::AnimatedCursor(const std::vector<QPixmap>& frames, int hotX, int hotY,
                               int intervalMs) {
    for (const QPixmap& frame : frames) {
        cursors_.emplace_back(frame, hotX, hotY);
    }
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &AnimatedCursor::advance);
}

void AnimatedCursor::start(const std::vector<QPointer<QWidget>>& widgets) {
    widgets_ = widgets;
    frame_ = 0;
    apply();
    if (cursors_.size() > 1) {
        timer_.start();
    }
}

void AnimatedCursor::stop() {
    timer_.stop();
    widgets_.clear();
}

void AnimatedCursor::advance() {
    if (cursors_.empty()) {
        return;
    }
    // The modulo wraps the frame number: with 8 frames, frame 7 is followed by frame 0.
    frame_ = (frame_ + 1) % static_cast<int>(cursors_.size());
    apply();
}

void AnimatedCursor::apply() {
    // With no frames, the widgets get the platform's drag-copy cursor instead.
    const QCursor cursor = cursors_.empty() ? QCursor(Qt::DragCopyCursor) : cursors_[frame_];
    for (const QPointer<QWidget>& widget : widgets_) {
        // QPointer becomes null when its widget is destroyed, so widgets closed during the
        // animation are skipped.
        if (!widget.isNull()) {
            widget->setCursor(cursor);
        }
    }
}

}  // namespace kelvra
