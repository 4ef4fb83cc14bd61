#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "platform/MessagePump.h"
#include "platform/TickClock.h"

class QWidget;

namespace kelvra {

class QtDialogs;

// The three pumps on Qt's event loop. Qt has no per-window queue to take messages from, so
// while a pump runs an application-wide event filter decides what each user input may do:
//
//   - painting, timers and every other event that is not user input always pass, so the
//     windows keep repainting;
//   - a modal dialog and the progress box (its Cancel) are always served;
//   - stop requests aimed at the frame (Esc, Ctrl+Break, the close box, the Exit command) go
//     to the stop handler, never to the frame, so a close cannot destroy the frame under a
//     running operation;
//   - frame commands (other menu commands, their shortcuts, the command palette's rows) are
//     dropped: no second operation may start inside a running one;
//   - the rest of the frame's input (its volume windows, opening menus) passes in the link's
//     waits and in the pause, and while a walk drains events with no progress box open;
//     a walk with a progress box open serves only that box, and other input is dropped.
class QtMessagePump : public QObject, public MessagePump {
    Q_OBJECT
  public:
    enum class Mode { Idle, LinkWait, DialogDrain, Pause };

    // `dialogs` may be nullptr (no palette or progress box). The filter is installed on the
    // application, which must exist already, for the pump's lifetime.
    QtMessagePump(QWidget* frame, const QtDialogs* dialogs, const TickClock& clock);
    ~QtMessagePump() override;
    QtMessagePump(const QtMessagePump&) = delete;
    QtMessagePump& operator=(const QtMessagePump&) = delete;

    // Called for a stop request while a pump runs (the frame sets `StopRequested`). Without a
    // handler, stop requests pass to the frame and its windows like the rest of their input.
    void setStopHandler(std::function<void()> handler) { stopHandler_ = std::move(handler); }

    // A round of the link's wait: the pending events, under the frame's reduced handling.
    void dispatchOneFrameEvent() override;
    // Between the rows of a walk: everything pending, for the progress box (or for every
    // window when no progress box is open).
    void drainDialogEvents() override;
    // Waits `ms` milliseconds by the tick clock, serving the frame and its windows; it sleeps
    // in the event loop between events rather than spinning.
    void pauseWithFrameEvents(std::uint16_t ms) override;

    Mode mode() const { return mode_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class Verdict { Pass, Drop, Stop };
    class ModeScope;

    Verdict judge(QObject* watched, QEvent* event) const;
    Verdict judgeCommand(int commandId) const;
    Verdict judgeMenuInput(QWidget* menu, QEvent* event, bool frameServed) const;
    bool isStopRequest(QWidget* widget, QEvent* event) const;
    QWidget* progressBox() const;
    QWidget* palette() const;

    QPointer<QWidget> frame_;
    const QtDialogs* dialogs_;
    const TickClock& clock_;
    std::function<void()> stopHandler_;
    Mode mode_ = Mode::Idle;
};

}  // namespace kelvra
