// The Latin letter a key stands for, whatever the keyboard layout: what both windows match their
// buttons' accelerator letters against ("&Commencer", "&Retour").
#pragma once

#include <QStringView>

#include <cstdint>

namespace ormali::keys {

// 'A' to 'Z' for Qt::Key_A to Qt::Key_Z, whatever the modifiers; 0 for any other key.
char latinLetter(int key);

// The Latin letter a key stands for: the key's own letter where it is a Latin one, so that a
// French keyboard keeps its letters; otherwise (Cyrillic, Greek, Hebrew...) the letter that the
// same physical key carries on a US keyboard, so that C is the key a French or US user presses
// for C; 0 for neither. key is the event's Qt::Key, nativeScanCode its
// QKeyEvent::nativeScanCode(), and platform the name of Qt's platform: the scan code is the
// X/xkb key code (the Linux evdev code + 8) on "xcb" and "wayland" (and "wayland-egl"...) only,
// and is ignored elsewhere.
char keyLetter(int key, std::uint32_t nativeScanCode, QStringView platform);

} // namespace ormali::keys
