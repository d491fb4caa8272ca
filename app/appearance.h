// The look shared by every window of Ormali: the built-in font, the widget style and the
// palette, fixed so that the program draws the same on every machine.
#pragma once

#include <QFont>

namespace ormali {

// The three character sizes of the layout, laid out for 96 pixels per inch: 8, 10 and 12
// points are characters of 11, 13 and 16 pixels on lines of 13, 16 and 20 pixels.
enum class TextSize { Small, Medium, Large };

// Loads the built-in fonts and sets the application's style, palette, default font (Small,
// regular) and window icon. Call once, after the QApplication is made and before any window.
void prepareApplication();

// The built-in face (Liberation Sans) in one of the layout's sizes. Its hinting is pinned, so
// text widths do not depend on the machine's font settings.
QFont uiFont(TextSize size, bool bold = false);

// Height in pixels of a line of text of that size: 13, 16 or 20.
int lineHeight(TextSize size);

} // namespace ormali
