/*
 * Builds Qt dialogs from DialogTemplate data. The constructor picks window flags from the template
 * style, sets the dialog font, and derives the dialog-unit base from that font's metrics. It then
 * sizes and places the dialog through mapRect and creates one child widget per item with makeItem,
 * recording each widget with its id. Push buttons, Esc and the close box all report through the
 * command signal, and the code that uses the dialog decides what happens next. A dialog without a
 * caption paints its own two-line frame.
 */
#include "shell/DialogBuilder.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include "shell/ShellPictures.h"

namespace kelvra {

namespace {

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A dialog without a caption gets no window frame at all. A captioned one gets a title bar, plus a
// close button only when it has a system menu.
Qt::WindowFlags windowFlagsFor(std::uint32_t style) {
    if (!(style & kHasCaption)) {
        return Qt::Dialog | Qt::FramelessWindowHint;
    }
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style & kSystemMenu) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    return flags;
}

// The owner's client area: the central widget of a main window (below its menu bar), else the
// whole owner.
QWidget* clientAreaOf(QWidget* owner) {
    // The central widget is used when there is one, so offsets are measured below a main window's
    // menu bar.
    if (auto* main = qobject_cast<QMainWindow*>(owner); main != nullptr && main->centralWidget()) {
        return main->centralWidget();
    }
    return owner;
}

}  // namespace

QFont dialogFont(int points) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(points);
    return font;
}

DialogBase dialogBaseOf(const QFont& font) {
    const QFontMetrics metrics(font);
    // Example: an average character width of 6 pixels and a height of 13 pixels give a base of {6,
    // 13}.
    return DialogBase{metrics.averageCharWidth(), metrics.height()};
}

// With a base of {6, 13}, the rectangle {40, 10, 60, 12} becomes x 60, y 16 (10·13/8 = 16.25,
// rounded), width 90, height 20 (19.5, rounded half away from zero).
QRect mapDialogRect(const DialogRect& rect, const DialogBase& base) {
    return QRect(unitsToPixelsX(rect.x, base.charWidth), unitsToPixelsY(rect.y, base.charHeight),
                 unitsToPixelsX(rect.width, base.charWidth),
                 unitsToPixelsY(rect.height, base.charHeight));
}

TemplateDialog::TemplateDialog(const DialogTemplate& dialogTemplate, QWidget* owner)
    : QDialog(owner, windowFlagsFor(dialogTemplate.style)) {
    const QFont font = dialogFont(dialogTemplate.fontPoints);
    setFont(font);
    // The base must be known before mapRect is called below, and before makeItem converts each
    // item's rectangle.
    base_ = dialogBaseOf(font);
    drawsOwnFrame_ = !(dialogTemplate.style & kHasCaption);
    setWindowTitle(toQString(dialogTemplate.caption));

    const QRect area = mapRect(dialogTemplate.rect);
    // The size is fixed, so the user cannot resize the dialog.
    setFixedSize(area.size());
    // Without DS_ABSALIGN the platform places a dialog relative to its owner's client area.
    if (QWidget* client = owner != nullptr ? clientAreaOf(owner) : nullptr) {
        // Template coordinates are offsets within the owner's client area, so they are mapped to
        // screen coordinates for a top-level dialog.
        move(client->mapToGlobal(area.topLeft()));
    } else {
        move(area.topLeft());
    }

    bool hasDefault = false;
    for (const DialogItem& item : dialogTemplate.items) {
        QWidget* widget = makeItem(item);
        // Items with kNoItemId are recorded too, but item() never returns them.
        items_.emplace_back(item.id, widget);
        hasDefault = hasDefault || (item.style & kDefaultButton);
    }
    // Enter presses OK in a dialog that names no default button.
    if (!hasDefault) {
        // The fallback only works when the OK item is a push button; itemAs returns nullptr for a
        // missing item or one of another class.
        if (auto* ok = itemAs<QPushButton>(kIdOk)) {
            ok->setDefault(true);
        }
    }
}

QWidget* TemplateDialog::makeItem(const DialogItem& item) {
    const QRect rect = mapRect(item.rect);
    const QString text = toQString(item.text);
    QWidget* widget = nullptr;
    switch (item.itemClass) {
        case ItemClass::Button: {
            if (item.style & kRadioButton) {
                widget = new QRadioButton(text, this);
                break;
            }
            auto* button = new QPushButton(text, this);
            // Auto-default is turned off, so Enter presses only the designated default button and
            // not whichever button has focus.
            button->setAutoDefault(false);
            button->setDefault(item.style & kDefaultButton);
            const int id = item.id;
            // Capturing the id by value lets each button report its own template id.
            connect(button, &QPushButton::clicked, this, [this, id] { emit command(id); });
            widget = button;
            break;
        }
        case ItemClass::Edit: {
            auto* edit = new QLineEdit(text, this);
            edit->setFrame(item.style & kBorder);
            widget = edit;
            break;
        }
        case ItemClass::ListBox: {
            auto* list = new QListWidget(this);
            list->setFocusPolicy(Qt::NoFocus);
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            list->setFrameStyle(QFrame::Box | QFrame::Plain);
            widget = list;
            break;
        }
        case ItemClass::ComboBox: {
            auto* combo = new QComboBox(this);
            // The rectangle's height is that of the dropped list; the closed box is one line.
            const int closed = std::min(combo->sizeHint().height(), rect.height());
            combo->setGeometry(rect.x(), rect.y(), rect.width(), closed);
            const int row = std::max(1, QFontMetrics(font()).height() + 4);
            // Continuing the example with a font height of 13, rows are 17 pixels, so (100 − 22) /
            // 17 = 4 items show. Returning here skips the common setGeometry at the end, which
            // would stretch the closed box to the full height.
            combo->setMaxVisibleItems(std::max(1, (rect.height() - closed) / row));
            return combo;
        }
        case ItemClass::Static: {
            if (item.style & kIconPicture) {
                auto* icon = new QLabel(this);
                icon->setPixmap(iconPicture(item.text));
                // The icon is always kIconSize square at the item's corner, whatever size the
                // template gives, so the message box's zero-size icon rectangle still shows the
                // picture.
                icon->setGeometry(rect.x(), rect.y(), kIconSize, kIconSize);
                return icon;
            }
            // A bordered static with no text becomes a plain box frame rather than an empty label.
            if (item.text.empty() && (item.style & kBorder)) {
                auto* frame = new QFrame(this);
                frame->setFrameStyle(QFrame::Box | QFrame::Plain);
                widget = frame;
                break;
            }
            auto* label = new QLabel(text, this);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setTextFormat(Qt::PlainText);
            if (item.style & kClickThrough) {
                // The label ignores the mouse, so presses reach the dialog's own mousePressEvent;
                // the command palette relies on this to read its rows.
                label->setAttribute(Qt::WA_TransparentForMouseEvents);
            }
            widget = label;
            break;
        }
    }
    widget->setGeometry(rect);
    return widget;
}

// Returns the first widget recorded under the id. kNoItemId never matches, even though such items
// are stored.
QWidget* TemplateDialog::item(int id) const {
    for (const auto& [itemId, widget] : items_) {
        if (itemId == id && id != kNoItemId) {
            return widget;
        }
    }
    return nullptr;
}

void TemplateDialog::centreOverParent() {
    QWidget* owner = parentWidget();
    if (owner == nullptr) {
        return;
    }
    QWidget* client = clientAreaOf(owner);
    // The style's title-bar height stands in for the caption that the free-height rule subtracts.
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const DialogOffset offset =
        kelvra::centreOverParent(client->width(), client->height(), caption, width(), height());
    move(client->mapToGlobal(QPoint(offset.x, offset.y)));
}

void TemplateDialog::reject() {
    // QDialog::reject is not called, so Esc and the close box do not close the dialog; whoever
    // handles command(2) must do that.
    emit command(kIdCancel);
}

void TemplateDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (!drawsOwnFrame_) {
        return;
    }
    // A dialog without a caption still wears the dialog frame.
    QPainter painter(this);
    // A dark outer line and a light inner line, one pixel apart; the −1 and −2 adjustments keep
    // both inside the widget.
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

}  // namespace kelvra
