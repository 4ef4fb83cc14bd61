// Draws the program's icons and the frames of the "7horsey" drag cursor into the folder given as
// the first argument. It is not part of the build: compile it against Qt6::Gui when a picture is
// to change, run it with QT_QPA_PLATFORM=offscreen, and commit the PNG files it writes.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// Every picture starts as a fully transparent ARGB image, so whatever the painters leave untouched
// stays see-through in the saved PNG.
QImage canvas(int w = 32, int h = 32) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

// A round badge with a white question mark, in the colours the caller picks; main uses it for both
// question icons.
void questionIcon(const char* path, QColor fill, QColor dark) {
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre sits up and left of the circle's centre, so the lighter colour at the
    // centre gives the badge a highlight in its upper left.
    QRadialGradient g(QPointF(12, 10), 20);
    g.setColorAt(0, fill.lighter(140));
    g.setColorAt(1, fill);
    p.setPen(QPen(dark, 1.5));
    p.setBrush(g);
    // The circle spans x and y 2 to 30 and leaves a 2-pixel margin for the 1.5-pixel outline and
    // its antialiasing.
    p.drawEllipse(QRectF(2, 2, 28, 28));
    QFont f("DejaVu Sans");
    f.setBold(true);
    f.setPixelSize(22);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, "?");
    p.end();
    // QImage::save picks the file format from the path's suffix, which main always gives as .png.
    img.save(path);
}

// A monitor on a stand with a keyboard; the half-pixel coordinates make 1-pixel outlines fall on
// whole pixels instead of blurring across two.
void pcIcon(const char* path) {
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(200, 200, 205));
    p.drawRoundedRect(QRectF(2.5, 3.5, 27, 20), 2, 2);
    QLinearGradient screen(0, 5, 0, 21);
    screen.setColorAt(0, QColor(90, 150, 230));
    screen.setColorAt(1, QColor(30, 70, 160));
    p.setBrush(screen);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(5, 6, 22, 15));
    // A window on the screen.
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawRect(QRectF(8, 9, 10, 7));
    p.setBrush(QColor(250, 200, 60));
    // The yellow strip covers the top 2 pixels of the white window and reads as its title bar.
    p.drawRect(QRectF(8, 9, 10, 2));
    // Stand and keyboard.
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(170, 170, 175));
    p.drawRect(QRectF(13.5, 23.5, 5, 3));
    p.drawRoundedRect(QRectF(5.5, 26.5, 21, 3), 1, 1);
    p.end();
    img.save(path);
}

// A measuring instrument with a screen, knobs, keys and two ports.
void vnaIcon(const char* path) {
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(50, 50, 55), 1));
    p.setBrush(QColor(215, 215, 210));
    p.drawRoundedRect(QRectF(1.5, 5.5, 29, 21), 2, 2);
    // Screen with a swept trace.
    p.setBrush(QColor(20, 30, 40));
    p.drawRect(QRectF(3.5, 7.5, 17, 12));
    QPainterPath trace;
    for (int x = 0; x <= 15; ++x) {
        // A damped sine: at x = 0, y = 13.5; at x = 3, 13.5 + 4·0.997·0.861 ≈ 16.9. It stays
        // inside the screen, which runs from y 7.5 to 19.5.
        const double y = 13.5 + 4.0 * std::sin(x * 0.55) * std::exp(-x * 0.05);
        // The first point starts the path and every later one extends it.
        if (x == 0) {
            trace.moveTo(4.5 + x, y);
        } else {
            trace.lineTo(4.5 + x, y);
        }
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(90, 240, 120), 1.2));
    p.drawPath(trace);
    p.setPen(QPen(QColor(250, 220, 60), 1.0));
    // A straight yellow line drawn across the trace.
    p.drawLine(QPointF(4.5, 17.5), QPointF(19.5, 10.5));
    // Knobs and keys.
    p.setPen(QPen(QColor(50, 50, 55), 1));
    p.setBrush(QColor(120, 120, 125));
    p.drawEllipse(QRectF(22.5, 8.5, 5, 5));
    p.setBrush(QColor(80, 110, 180));
    p.drawRect(QRectF(22.5, 15.5, 2, 2));
    p.drawRect(QRectF(25.5, 15.5, 2, 2));
    // Two test ports.
    p.setBrush(QColor(200, 170, 60));
    p.drawEllipse(QRectF(5.5, 21.5, 4, 4));
    p.drawEllipse(QRectF(14.5, 21.5, 4, 4));
    p.end();
    img.save(path);
}

// The program's own icon: a folder with a wave in front of it and a double arrow along its bottom.
void programIcon(const char* path) {
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A folder...
    p.setPen(QPen(QColor(130, 90, 20), 1));
    p.setBrush(QColor(235, 190, 80));
    QPainterPath back;
    // The back of the folder, with its tab rising from (11.5, 8.5) to (14.5, 5.5).
    back.moveTo(2.5, 8.5);
    back.lineTo(11.5, 8.5);
    back.lineTo(14.5, 5.5);
    back.lineTo(29.5, 5.5);
    back.lineTo(29.5, 27.5);
    back.lineTo(2.5, 27.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(QColor(250, 215, 110));
    // The lighter front flap is drawn over the lower part of the back, so only the tab and the top
    // edge of the back show.
    p.drawRect(QRectF(2.5, 11.5, 27, 16));
    // ...holding a measured trace, with arrows both ways.
    QPainterPath wave;
    for (int x = 0; x <= 23; ++x) {
        // x runs from 0 to 23, so the wave spans x 4.5 to 27.5 and y 14.5 to 24.5, inside the
        // front flap.
        const double y = 19.5 - 5.0 * std::sin(x * 0.42);
        if (x == 0) {
            wave.moveTo(4.5 + x, y);
        } else {
            wave.lineTo(4.5 + x, y);
        }
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(30, 60, 170), 2));
    p.drawPath(wave);
    p.setPen(QPen(QColor(190, 30, 30), 1.5));
    // A shaft with two short strokes at each end forms arrowheads pointing both ways.
    p.drawLine(QPointF(6, 25), QPointF(26, 25));
    p.drawLine(QPointF(6, 25), QPointF(9, 23));
    p.drawLine(QPointF(6, 25), QPointF(9, 27));
    p.drawLine(QPointF(26, 25), QPointF(23, 23));
    p.drawLine(QPointF(26, 25), QPointF(23, 27));
    p.end();
    img.save(path);
}

// A small pointer arrow with its tip at (0, 0).
void drawPointer(QPainter& p) {
    // The polygon is in the painter's current coordinates, so a frame's translation moves the tip
    // along with it.
    QPolygonF arrow;
    arrow << QPointF(0.5, 0.5) << QPointF(0.5, 13) << QPointF(3.5, 10) << QPointF(6, 15)
          << QPointF(8, 14) << QPointF(5.5, 9.5) << QPointF(9.5, 9.5);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
}

// A rocking horse, rocked by `angle` degrees about the centre of its rocker.
void drawRockingHorse(QPainter& p, double angle) {
    p.save();
    // Moving the origin to the rocker centre first makes the rotate below rock the horse about
    // that point.
    p.translate(18.5, 15.5);  // centre of the rocker arc
    p.scale(0.88, 0.88);
    p.rotate(angle);
    const QColor outline(60, 30, 10);
    p.setPen(QPen(outline, 1));
    // Rocker: an arc under the legs.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(180, 30, 30), 2));
    // Qt arc angles are in sixteenths of a degree, counter-clockwise from three o'clock. This arc
    // runs from 200° through 340°, the bottom of a circle of radius 11 centred at (0, 5).
    p.drawArc(QRectF(-11, -6, 22, 22), 200 * 16, 140 * 16);
    // Legs.
    p.setPen(QPen(outline, 1.6));
    p.drawLine(QPointF(-6, 4), QPointF(-8, 13));
    p.drawLine(QPointF(-3, 4), QPointF(-3.5, 14));
    p.drawLine(QPointF(3, 4), QPointF(3.5, 14));
    p.drawLine(QPointF(6, 4), QPointF(8, 13));
    // Body, neck and head.
    p.setPen(QPen(outline, 1));
    p.setBrush(QColor(200, 130, 60));
    p.drawEllipse(QRectF(-8, 0, 16, 6.5));
    QPolygonF neck;
    neck << QPointF(4, 1.5) << QPointF(6.5, -5) << QPointF(9, -5) << QPointF(8, 2);
    p.drawPolygon(neck);
    p.drawEllipse(QRectF(6, -8, 6, 4));
    // Mane and tail.
    p.setPen(QPen(QColor(90, 50, 20), 1.4));
    p.drawLine(QPointF(6, -6), QPointF(4.5, -1));
    p.drawLine(QPointF(-8, 1.5), QPointF(-10.5, 5));
    // Eye.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(9.5, -7.2, 1.2, 1.2));
    // Undoes the translate, scale and rotate, so the caller's painter state is as it was.
    p.restore();
}

// One row of `frames` pictures, each 32 by 32, side by side in a single image.
void horseyStrip(const char* path, int frames) {
    QImage img = canvas(32 * frames, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < frames; ++i) {
        p.save();
        p.translate(32 * i, 0);
        // The clip keeps a tilted horse from spilling into the neighbouring frame; restore drops
        // the clip along with the translation.
        p.setClipRect(0, 0, 32, 32);
        // The angle follows one sine period over the strip. With 8 frames it is 0, 9.9, 14, 9.9,
        // 0, −9.9, −14, −9.9 degrees, so the loop closes smoothly.
        drawRockingHorse(p, 14.0 * std::sin(2 * M_PI * i / frames));
        // The pointer is drawn last so that it lies over the horse, with its tip at each frame's
        // top-left corner.
        drawPointer(p);
        p.restore();
    }
    p.end();
    img.save(path);
}

}  // namespace

int main(int argc, char** argv) {
    // A QGuiApplication must exist before fonts can be used to draw the question marks.
    QGuiApplication app(argc, argv);
    // With no argument the pictures go to the current directory.
    const QString dir = argc > 1 ? argv[1] : ".";
    programIcon(qPrintable(dir + "/1kelvraicon.png"));
    vnaIcon(qPrintable(dir + "/2vnaicon.png"));
    pcIcon(qPrintable(dir + "/3pcicon.png"));
    questionIcon(qPrintable(dir + "/5questionicon.png"), QColor(240, 170, 30), QColor(150, 90, 0));
    questionIcon(qPrintable(dir + "/6questblueicon.png"), QColor(50, 100, 210),
                 QColor(20, 40, 120));
    // Eight frames give a 256 × 32 image.
    horseyStrip(qPrintable(dir + "/7horsey.png"), 8);
    return 0;
}
