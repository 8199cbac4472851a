#pragma once

#include <QRect>
#include <QSize>

namespace velmarq {

// The windows are drawn in twips: 1440 to the inch, 15 to a device-independent pixel at 96 dpi.
// Qt scales device-independent pixels on high-density screens by itself.
constexpr int TwipsToPixels(int twips) { return twips / 15; }

constexpr QRect TwipsRect(int left, int top, int width, int height) {
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

constexpr QSize TwipsSize(int width, int height) {
    return {TwipsToPixels(width), TwipsToPixels(height)};
}

}  // namespace velmarq
