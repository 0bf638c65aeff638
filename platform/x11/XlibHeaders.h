// Every Xlib header the backend uses, in one place. Xlib names a type Screen, which is
// also the name of the platform's accessor of the primary display: Xlib's is renamed.
#pragma once

#define Screen XlibScreen
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#undef Screen
