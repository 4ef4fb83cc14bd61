#include "shell/ProgressBox.h"

#include <QLabel>
#include <QPainter>

namespace kelvra {

namespace {

QString toQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The bar, drawn over the box's list-box frame at fixed pixels of the box: the done part up to
// `end` and the rest, each a black-edged rectangle, and the nine tick lines. Nothing shows
// before the first step.
class ProgressBar : public QWidget {
  public:
    explicit ProgressBar(QWidget* box) : QWidget(box) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(kBarLeft, kBarTop, kBarRight - kBarLeft, kBarBottom - kBarTop);
    }
    void setEnd(int end) {
        end_ = end;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (end_ < kBarLeft) {
            return;
        }
        QPainter painter(this);
        // A rectangle from x `left` to x `right` (exclusive), edged in black.
        const auto box = [&](int left, int right, const QColor& fill) {
            const QRect outer(left - kBarLeft, 0, right - left, height());
            painter.fillRect(outer, Qt::black);
            painter.fillRect(outer.adjusted(1, 1, -1, -1), fill);
        };
        if (end_ > kBarLeft) {
            box(kBarLeft, end_, ProgressBox::doneColour());
        }
        if (end_ < kBarRight) {
            box(end_, kBarRight, ProgressBox::restColour());
        }
        for (const int tick : progressTickPositions()) {
            painter.fillRect(QRect(tick - kBarLeft, 0, 1, height()), Qt::black);
        }
    }

  private:
    int end_ = 0;
};

ProgressBox::ProgressBox(QWidget* owner, DialogState& state)
    : TemplateDialog(progressBoxTemplate(state.messageText), owner), state_(state) {
    centreOverParent();
    state_.progressCancel = false;
    bar_ = new ProgressBar(this);
    bar_->raise();
    connect(this, &TemplateDialog::command, this, [this](int id) {
        if (id == kIdCancel) {
            state_.progressCancel = true;
        }
    });
}

void ProgressBox::step() {
    if (auto* message = itemAs<QLabel>(kIdMessageText)) {
        message->setText(toQString(state_.messageText));
    }
    if (auto* itemText = itemAs<QLabel>(kIdProgressItem)) {
        itemText->setText(toQString(state_.entryText));
    }
    ++counter_;
    bar_->setEnd(progressBarEnd(counter_, state_.progressTotal));
}

}  // namespace kelvra
