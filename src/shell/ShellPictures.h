#pragma once

#include <QPixmap>
#include <string_view>
#include <vector>

namespace kelvra {

// The program's pictures, compiled in: the icons by their resource names ("1kelvraicon",
// "2vnaicon", "3pcicon", "5questionicon", "6questblueicon") and the frames of the animated
// cursor "7horsey".
inline constexpr int kIconSize = 32;

// A null pixmap when there is no icon of that name.
QPixmap iconPicture(std::string_view name);

// The cursor's frames, each kIconSize square, in the order they are shown.
std::vector<QPixmap> horseyFrames();

}  // namespace kelvra
