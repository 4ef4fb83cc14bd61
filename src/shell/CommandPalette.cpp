#include "shell/CommandPalette.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace kelvra {

CommandPalette::CommandPalette(QWidget* owner, QPoint mouse)
    : TemplateDialog(commandPaletteTemplate(), owner) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Centred on the mouse and then moved by half its size: its corner comes to the mouse,
    // kept on the screen the mouse is on.
    QPoint corner = mouse;
    if (const QScreen* screen = QGuiApplication::screenAt(mouse)) {
        const QRect free = screen->availableGeometry();
        corner.setX(std::max(free.left(), std::min(corner.x(), free.right() + 1 - width())));
        corner.setY(std::max(free.top(), std::min(corner.y(), free.bottom() + 1 - height())));
    }
    move(corner);
}

void CommandPalette::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        TemplateDialog::mousePressEvent(event);
        return;
    }
    const int pixelsPer72Units = mapRect(DialogRect{0, 0, 60, 72}).height();
    const int yUnits =
        paletteUnitsFromPixels(static_cast<int>(event->position().y()), pixelsPer72Units);
    event->accept();
    if (const int commandId = paletteCommandAt(yUnits); commandId != 0) {
        emit chosen(commandId);
    }
}

}  // namespace kelvra
