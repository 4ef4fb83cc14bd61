#pragma once

#include <QFont>
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <array>
#include <cstdint>

#include "panes/PaneView.h"
#include "panes/RowIcons.h"

class QPainter;
class QScrollBar;

namespace kelvra {

// The pixel size of one row and one column of the panes, measured once from the system's
// fixed-pitch font: its height and its average character width.
struct PaneMetrics {
    std::int32_t rowHeight = 16;
    std::int32_t charWidth = 8;
};
PaneMetrics measurePaneFont();

// One displayed list on screen: the rows drawn in the fixed-pitch font on a white client area,
// the two scroll bars beside it, and the pane view that keeps the maths. The client area is
// canvas(); its input goes to whoever filters the canvas's events (the volume window).
class PaneWidget : public QWidget, private PaneSurface {
    Q_OBJECT
  public:
    PaneWidget(FileEntryList& list, PaneMetrics metrics, QWidget* parent = nullptr);
    ~PaneWidget() override;

    PaneView& view() { return view_; }
    const PaneView& view() const { return view_; }
    QWidget* canvas() const { return canvas_; }
    QScrollBar* verticalBar() const { return verticalBar_; }
    QScrollBar* horizontalBar() const { return horizontalBar_; }
    const QFont& rowFont() const { return font_; }

    // Draws the visible rows: the highlight under the indent and the name of a selected row in
    // the active window, the text in its colour, and the icons unless scrolled right.
    void paintRows(QPainter& painter) const;
    // Draws a row icon at (x, y), one row high less two pixels; a picture that could not be
    // read is not drawn.
    void drawIcon(QPainter& painter, std::int32_t x, std::int32_t y, RowIcon icon) const;

    // Called by the canvas.
    void paintCanvas(QPainter& painter) const;
    void canvasResized(std::int32_t width, std::int32_t height);

  private:
    void setScrollRange(ScrollBar bar, std::int32_t max) override;
    void setScrollPos(ScrollBar bar, std::int32_t pos) override;
    void scrollContents(std::int32_t dx, std::int32_t dy) override;
    void invalidate(const PixelRect& rect) override;
    void invalidateAll() override;
    void paintNow() override;
    bool minimised() const override;

    void barAction(ScrollBar bar, int action);
    QScrollBar* barOf(ScrollBar bar) const;

    PaneMetrics metrics_;
    QFont font_;
    std::array<QImage, kRowIconCount> icons_;  // scaled for the row height; null when unusable
    QWidget* canvas_ = nullptr;
    QScrollBar* verticalBar_ = nullptr;
    QScrollBar* horizontalBar_ = nullptr;
    QRegion pending_;  // marked for painting and not yet painted
    PaneView view_;
};

}  // namespace kelvra
