// The Latin letter a key stands for, whatever the keyboard layout: what both windows match their
// buttons' accelerator letters against ("&Commencer", "&Retour").
#pragma once

#include <cstdint>

namespace ormali::keys {

// 'A' to 'Z' for Qt::Key_A to Qt::Key_Z, whatever the modifiers; 0 for any other key.
char latinLetter(int key);

// The Latin letter a key stands for: the key's own letter where it is a Latin one, so that a
// French keyboard keeps its letters; otherwise (Cyrillic, Greek, Hebrew...) the letter that the
// same physical key carries on a US keyboard, so that C is the key a French or US user presses
// for C; 0 for neither. key is the event's Qt::Key, nativeScanCode its
// QKeyEvent::nativeScanCode(), which is the X/xkb key code (the Linux evdev code + 8) where
// xkbKeyCodes holds (on X11 and Wayland), and is ignored elsewhere.
char keyLetter(int key, std::uint32_t nativeScanCode, bool xkbKeyCodes);

} // namespace ormali::keys
