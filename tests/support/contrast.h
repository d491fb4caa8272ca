// Contrast of colours as a reader sees it, for the checks of button texts and the focus frame
// on grabs of the windows.
#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

namespace contrast {

// Relative luminance of an sRGB colour (WCAG 2): each channel c in 0..1 is made linear,
// c / 12.92 up to 0.04045 and ((c + 0.055) / 1.055) ^ 2.4 above, and the three are weighed as
// the eye weighs them, L = 0.2126 R + 0.7152 G + 0.0722 B. Black is 0, white 1.
inline double luminance(QColor c)
{
    auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// Contrast ratio (WCAG 2): (L1 + 0.05) / (L2 + 0.05), L1 the lighter colour's luminance and L2
// the darker's; 1 for equal colours, 21 for black on white. Text reads at 4.5 or more, a
// focus indication stands out at 3 or more.
inline double ratio(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace contrast
