// The look shared by every window of Ormali: the built-in font, the widget style and the
// palette, fixed so that the program draws the same on every machine.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

namespace ormali {

// The three character sizes of the layout, laid out for 96 pixels per inch: 8, 10 and 12
// points are characters of 11, 13 and 16 pixels on lines of 13, 16 and 20 pixels.
enum class TextSize { Small, Medium, Large };

// Loads the built-in fonts and sets the application's style (OrmaliStyle), palette
// (fixedPalette()), default font (Small, regular) and window icon. Call once, after the
// QApplication is made and before any window.
void prepareApplication();

// The colours of everything the style draws (button faces, frames and texts, window texts, the
// menu), in every state: light grey faces with black texts, whatever the desktop's theme. The
// layout's own colours (the map, the labels, the navy About window) were chosen against them.
QPalette fixedPalette();

// Gives a window or a menu fixedPalette(), with background as its background colour when valid,
// and the Small regular font, every colour and every property of the font set on the widget
// itself: a palette or font that a desktop theme gives a class of widgets (buttons, labels,
// menus) then reaches neither the widget nor its controls.
void setFixedLook(QWidget *widget, QColor background = {});

// Contrast ratio of two colours, 1 to 21, by their relative luminance (WCAG 2).
double contrastRatio(QColor a, QColor b);

// The built-in face (Liberation Sans) in one of the layout's sizes. Its hinting is pinned, so
// text widths do not depend on the machine's font settings.
QFont uiFont(TextSize size, bool bold = false);

// Height in pixels of a line of text of that size: 13, 16 or 20.
int lineHeight(TextSize size);

} // namespace ormali
