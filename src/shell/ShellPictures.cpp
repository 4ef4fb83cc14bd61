/*
 * Decodes the compiled-in PNG pictures. A missing or undecodable resource yields a null pixmap,
 * and the cursor strip is cut left to right into 32-pixel squares.
 */
#include "shell/ShellPictures.h"

#include <string>

#include "resources/EmbeddedResources.h"

namespace kelvra {

namespace {

QPixmap loadPicture(const std::string& fileName) {
    const auto bytes = embeddedResource(fileName);
    QPixmap pixmap;
    if (!bytes.empty()) {
        pixmap.loadFromData(bytes.data(), static_cast<uint>(bytes.size()), "PNG");
    }
    return pixmap;
}

}  // namespace

QPixmap iconPicture(std::string_view name) {
    return loadPicture(std::string(name) + ".png");
}

std::vector<QPixmap> horseyFrames() {
    const QPixmap strip = loadPicture("7horsey.png");
    std::vector<QPixmap> frames;
    // A trailing part narrower than kIconSize is dropped: a strip 224 wide gives 7 frames, and a
    // null strip gives none.
    for (int x = 0; x + kIconSize <= strip.width(); x += kIconSize) {
        frames.push_back(strip.copy(x, 0, kIconSize, kIconSize));
    }
    return frames;
}

}  // namespace kelvra
