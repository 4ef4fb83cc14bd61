/*
 * Qt side of a pane. PaneWidget is the PaneSurface of its PaneView and owns a canvas child and two
 * scroll bars laid out in a grid. Bar actions reach the view through barAction. The view calls
 * back setScrollRange and setScrollPos with the bars' signals blocked, and calls scrollContents
 * and invalidate, which gather areas in pending_. paintNow then repaints pending_ before
 * returning. The canvas forwards paint, resize and wheel events to the pane. Row icons are
 * decoded, sized and stretched once, in the constructor.
 */
#include "panes/PaneWidget.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>

#include "panes/IconRaster.h"
#include "panes/PanePaint.h"

namespace kelvra {

namespace {

QColor toQColor(Rgb c) {
    return QColor(c.red, c.green, c.blue);
}

// An empty raster gives a null image, which drawIcon skips. Otherwise each pixel is written into
// its RGB32 scanline.
QImage toQImage(const Raster& raster) {
    if (raster.empty()) {
        return {};
    }
    QImage image(raster.width, raster.height, QImage::Format_RGB32);
    for (std::int32_t y = 0; y < raster.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (std::int32_t x = 0; x < raster.width; ++x) {
            const Rgb p = raster.at(x, y);
            line[x] = qRgb(p.red, p.green, p.blue);
        }
    }
    return image;
}

// The client area of a pane: white, erased before every paint, and painted from the list.
class PaneCanvas final : public QWidget {
  public:
    // The canvas is created as a child of the pane, so Qt deletes it with the pane.
    explicit PaneCanvas(PaneWidget& pane) : QWidget(&pane), pane_(pane) {
        QPalette white = palette();
        // Auto-fill erases to palette index 0 before every paint; blankRepaint relies on that
        // erase.
        white.setColor(QPalette::Window, toQColor(kPanePalette[kColorBackground]));
        setPalette(white);
        setAutoFillBackground(true);
        // Moves without a button are needed too: a drag lives on after a release outside the
        // windows, and a move over the other window then activates it.
        setMouseTracking(true);
        // Not focused by a click: a press activates its window only where the window's mouse
        // handling says so (the first right press in the other window does nothing else).
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

  protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        pane_.paintCanvas(painter);
    }
    void resizeEvent(QResizeEvent* /*event*/) override { pane_.canvasResized(width(), height()); }
    void wheelEvent(QWheelEvent* event) override {
        // The wheel moves the rows as the vertical bar's own wheel handling does.
        QScrollBar* bar = pane_.verticalBar();
        // A hidden bar has a range of 0..0, so the wheel event is ignored and passed to the parent
        // widget.
        if (bar->isVisible()) {
            QApplication::sendEvent(bar, event);
        } else {
            event->ignore();
        }
    }

  private:
    PaneWidget& pane_;
};

// The scroll request a bar action stands for.
ScrollRequest requestOf(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            return ScrollRequest::LineBack;
        case QAbstractSlider::SliderSingleStepAdd:
            return ScrollRequest::LineForward;
        case QAbstractSlider::SliderPageStepSub:
            return ScrollRequest::PageBack;
        case QAbstractSlider::SliderPageStepAdd:
            return ScrollRequest::PageForward;
        case QAbstractSlider::SliderMove:
            return ScrollRequest::ThumbTrack;
        case QAbstractSlider::SliderToMinimum:
            return ScrollRequest::Top;
        case QAbstractSlider::SliderToMaximum:
            return ScrollRequest::Bottom;
        // Any other action becomes EndScroll, which both step functions turn into no move.
        default:
            return ScrollRequest::EndScroll;
    }
}

}  // namespace

PaneMetrics measurePaneFont() {
    const QFontMetrics metrics(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Both values are at least 1, because the view divides by them.
    return {std::max(metrics.height(), 1), std::max(metrics.averageCharWidth(), 1)};
}

PaneWidget::PaneWidget(FileEntryList& list, PaneMetrics metrics, QWidget* parent)
    : QWidget(parent),
      metrics_(metrics),
      font_(QFontDatabase::systemFont(QFontDatabase::FixedFont)),
      view_(list, *this, metrics.rowHeight, metrics.charWidth) {
    for (std::size_t i = 0; i < kRowIconCount; ++i) {
        const BitmapInfo& info = list.icon(static_cast<RowIcon>(i));
        const IconSize size = iconDrawSize(info, metrics_.rowHeight);
        // A picture that cannot be decoded, or cannot be sized for the row, ends as a null image
        // and is not drawn.
        icons_[i] = toQImage(stretchBlackOnWhite(decodeBitmap(info), size.width, size.height));
    }

    canvas_ = new PaneCanvas(*this);
    verticalBar_ = new QScrollBar(Qt::Vertical, this);
    horizontalBar_ = new QScrollBar(Qt::Horizontal, this);
    for (QScrollBar* bar : {verticalBar_, horizontalBar_}) {
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setRange(0, 0);
        // The bar stays hidden until setScrollRange gives it a maximum above 0.
        bar->hide();  // a range of 0..0 hides a bar
    }
    connect(verticalBar_, &QAbstractSlider::actionTriggered, this,
            [this](int action) { barAction(ScrollBar::Vertical, action); });
    connect(horizontalBar_, &QAbstractSlider::actionTriggered, this,
            [this](int action) { barAction(ScrollBar::Horizontal, action); });

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(canvas_, 0, 0);
    layout->addWidget(verticalBar_, 0, 1);
    layout->addWidget(horizontalBar_, 1, 0);
    // Focus given to the pane goes to the canvas, which receives the key input.
    setFocusProxy(canvas_);
}

PaneWidget::~PaneWidget() = default;

QScrollBar* PaneWidget::barOf(ScrollBar bar) const {
    return bar == ScrollBar::Vertical ? verticalBar_ : horizontalBar_;
}

void PaneWidget::barAction(ScrollBar bar, int action) {
    QScrollBar* scrollBar = barOf(bar);
    const ScrollRequest request = requestOf(action);
    // When actionTriggered fires, Qt has already moved sliderPosition by the action. Only
    // ThumbTrack reads the value.
    const int thumb = scrollBar->sliderPosition();
    if (bar == ScrollBar::Vertical) {
        view_.scrollVertical(request, thumb);
    } else {
        view_.scrollHorizontal(request, thumb);
    }
    // The bar would apply its own step after this; it takes the view's position instead.
    const ListViewState& v = view_.list().viewState();
    scrollBar->setSliderPosition(bar == ScrollBar::Vertical ? v.vScrollPos : v.hScrollPos);
}

void PaneWidget::setScrollRange(ScrollBar bar, std::int32_t max) {
    QScrollBar* scrollBar = barOf(bar);
    // Blocks the slider's signals while the view sets the bar, so these calls do not emit them
    // back during a scroll.
    const QSignalBlocker blocker(scrollBar);
    const ListViewState& v = view_.list().viewState();
    scrollBar->setRange(0, max);
    // The page step sizes the thumb against the visible rows or columns, and is at least 1.
    scrollBar->setPageStep(
        std::max(1, bar == ScrollBar::Vertical ? v.visibleRows : v.visibleColumns));
    scrollBar->setVisible(max > 0);
}

void PaneWidget::setScrollPos(ScrollBar bar, std::int32_t pos) {
    QScrollBar* scrollBar = barOf(bar);
    const QSignalBlocker blocker(scrollBar);
    scrollBar->setValue(pos);
}

void PaneWidget::scrollContents(std::int32_t dx, std::int32_t dy) {
    const QRect all = canvas_->rect();
    // QWidget::scroll moves the pixels and schedules the exposed area. That band is also added to
    // pending_ so that paintNow repaints it at once. For example, dy = −32 on a canvas 300 pixels
    // high gives the band from y 268, 32 pixels high.
    canvas_->scroll(dx, dy);
    // The band the move uncovered is painted with what else is pending.
    QRect band;
    if (dy < 0) {
        band = QRect(0, all.height() + dy, all.width(), -dy);
    } else if (dy > 0) {
        band = QRect(0, 0, all.width(), dy);
    } else if (dx < 0) {
        band = QRect(all.width() + dx, 0, -dx, all.height());
    } else if (dx > 0) {
        band = QRect(0, 0, dx, all.height());
    }
    // The intersection keeps the band inside the canvas when the move is larger than the canvas.
    pending_ += band.intersected(all);
}

void PaneWidget::invalidate(const PixelRect& rect) {
    // PixelRect's right and bottom edges are exclusive, so width and height are plain differences.
    // For example, {0, 268, 400, 300} becomes QRect(0, 268, 400, 32). A negative top from scrollBy
    // is cut off by the intersection below.
    const QRect area(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    canvas_->update(area);
    pending_ += area.intersected(canvas_->rect());
}

void PaneWidget::invalidateAll() {
    canvas_->update();
    pending_ += canvas_->rect();
}

void PaneWidget::paintNow() {
    // pending_ is cleared before painting, so anything marked during the repaint waits for the
    // next call.
    const QRegion region = pending_;
    pending_ = QRegion();
    if (!region.isEmpty()) {
        // repaint paints synchronously, unlike the update calls that only schedule a paint.
        canvas_->repaint(region);
    }
}

bool PaneWidget::minimised() const {
    // Inside an MDI area, the nearest QMdiSubWindow ancestor decides; otherwise the top-level
    // window decides.
    for (const QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (const auto* sub = qobject_cast<const QMdiSubWindow*>(w)) {
            return sub->isMinimized();
        }
    }
    return window()->isMinimized();
}

void PaneWidget::canvasResized(std::int32_t width, std::int32_t height) {
    view_.resizeView(width, height);
}

void PaneWidget::paintCanvas(QPainter& painter) const {
    // A blank repaint shows only the erased background while the list is refilled.
    if (!view_.list().viewState().paintSuppressed) {
        paintRows(painter);
    }
}

void PaneWidget::paintRows(QPainter& painter) const {
    painter.setFont(font_);
    // Text is positioned by its baseline, which lies one ascent below the top of the row.
    const int ascent = QFontMetrics(font_).ascent();
    const std::int32_t rowHeight = metrics_.rowHeight;
    for (const RowPaint& row : planRows(view_.list(), rowHeight, metrics_.charWidth)) {
        if (row.highlighted) {
            // The highlight starts at indentX, which is negative while the view is scrolled right,
            // and ends where the name ends.
            painter.fillRect(
                QRect(row.indentX, row.top, row.highlightRight - row.indentX, rowHeight),
                toQColor(kPanePalette[kColorHighlight]));
        }
        // The row's colour index goes through paneColor, so an index outside the palette draws in
        // the text colour.
        painter.setPen(toQColor(paneColor(row.textColor)));
        painter.drawText(
            QPoint(row.nameX, row.top + ascent),
            QString::fromUtf8(row.name.data(), static_cast<qsizetype>(row.name.size())));
        if (row.icon) {
            // The icon is drawn last, at x 0 over the indent cells, after the highlight and the
            // name.
            drawIcon(painter, 0, row.top, *row.icon);
        }
    }
}

void PaneWidget::drawIcon(QPainter& painter, std::int32_t x, std::int32_t y, RowIcon icon) const {
    // icons_ is indexed by RowIcon value; the constructor fills indices 0 to kRowIconCount − 1.
    const QImage& image = icons_[static_cast<std::size_t>(icon)];
    if (!image.isNull()) {
        painter.drawImage(QPoint(x, y), image);
    }
}

}  // namespace kelvra
