// The named colours of Ormali's two windows, as the player sees them (RGB).
#pragma once

#include <QColor>

namespace ormali::colours {

inline constexpr QColor blue{0, 0, 255};
inline constexpr QColor lime{0, 255, 0};
inline constexpr QColor red{255, 0, 0};
inline constexpr QColor yellow{255, 255, 0};
inline constexpr QColor navy{0, 0, 128};
inline constexpr QColor aqua{0, 255, 255};
inline constexpr QColor white{255, 255, 255};
inline constexpr QColor black{0, 0, 0};

} // namespace ormali::colours
