#pragma once

#include <QDialog>
#include <QFont>
#include <QRect>
#include <utility>
#include <vector>

#include "shell/DialogTemplate.h"

namespace kelvra {

// The dialog font at its point size (the application's sans-serif face) and the base of its
// dialog units: the average character width and the character height in pixels.
QFont dialogFont(int points = 8);
struct DialogBase {
    int charWidth = 0;
    int charHeight = 0;
};
DialogBase dialogBaseOf(const QFont& font);
QRect mapDialogRect(const DialogRect& rect, const DialogBase& base);

// A dialog realised from a template: one child widget per item, in template order (which is
// also the tab order), at the item's rectangle converted to pixels. Push buttons report their
// id through `command`; Esc and the close box report id 2, as the platform's dialogs do. What a
// command does is up to the dialog that uses the template.
class TemplateDialog : public QDialog {
    Q_OBJECT
  public:
    TemplateDialog(const DialogTemplate& dialogTemplate, QWidget* owner);

    // The item with this id; nullptr when there is none.
    QWidget* item(int id) const;
    template <class Widget>
    Widget* itemAs(int id) const {
        return qobject_cast<Widget*>(item(id));
    }

    const DialogBase& base() const { return base_; }
    QRect mapRect(const DialogRect& rect) const { return mapDialogRect(rect, base_); }

    // Centred over the owner's client area, a quarter of its free height down.
    void centreOverParent();

  signals:
    void command(int id);

  public slots:
    void reject() override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* makeItem(const DialogItem& item);

    DialogBase base_;
    bool drawsOwnFrame_ = false;
    std::vector<std::pair<int, QWidget*>> items_;
};

}  // namespace kelvra
