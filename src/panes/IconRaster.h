#pragma once

#include <cstdint>
#include <vector>

#include "panes/Bitmap.h"
#include "panes/PanePaint.h"

namespace kelvra {

// A picture as plain colour pixels, top row first.
struct Raster {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<Rgb> pixels;  // width x height

    bool empty() const { return pixels.empty(); }
    Rgb at(std::int32_t x, std::int32_t y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// The pixels of a parsed BMP, colours looked up in its colour table. Uncompressed pictures of
// 1, 4, 8, 16 (5-5-5), 24 and 32 bits only; an invalid or compressed picture gives an empty
// raster, so it is not drawn. An index past the colour table reads as black.
Raster decodeBitmap(const BitmapInfo& info);

// Size an icon is drawn at in a row `rowHeight` pixels high: one pixel free above and below,
// the width in proportion to the picture, truncated. Zero when nothing can be drawn.
struct IconSize {
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const IconSize&) const = default;
};
IconSize iconDrawSize(const BitmapInfo& info, std::int32_t rowHeight);

// Scales a raster to a new size the black-on-white way: each target pixel is the AND of all the
// source pixels that fall on it, so thin dark lines survive shrinking; growing repeats pixels.
Raster stretchBlackOnWhite(const Raster& source, std::int32_t width, std::int32_t height);

}  // namespace kelvra
