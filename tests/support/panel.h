// A panel for the tests on real screens: another program's window that reserves a strip along one
// edge of the screen, as a desktop's panel or dock does, so that the window manager takes the
// strip off the screen's usable area (_NET_WORKAREA).
//
// A test program runs it as a program of its own: `PROGRAM --panel EDGE THICKNESS`, EDGE "top" or
// "left", THICKNESS in the X server's pixels, on the display of DISPLAY; it runs until killed.
#pragma once

// The panel program, for main() when its arguments are "--panel EDGE THICKNESS": a dark strip
// with _NET_WM_WINDOW_TYPE_DOCK and the struts that reserve it, set before it is mapped, as panels
// do.
int panelMain(int argc, char **argv);
