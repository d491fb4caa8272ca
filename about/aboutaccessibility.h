// What a screen reader is told of the About window: its name, "À propos d'Ormali", and its
// credits as its description, which a screen reader says when the window opens; its two labels
// as static text, and its two credits as links whose "press" opens them as a click does
// (TForm2::clickAction). "&Retour" is Qt's own button.
#pragma once

class TForm2;

namespace ormali::accessibility {

// Names the window and installs the interfaces of its labels. Call at the start of the
// window's constructor, before its labels are made: Qt keeps the first interface it makes for
// a control.
void describeAboutWindow(TForm2 *window);

} // namespace ormali::accessibility
