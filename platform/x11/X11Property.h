// Reading a window's property of 32-bit items (windows, atoms, cardinals), the way the
// window manager's hints are stored. Header-only, so that the dialogs' owner window on
// FLTK's connection reads them alike.
#pragma once

#include <optional>
#include <vector>

#include "XlibHeaders.h"

// The property's first maxItems items, when the window has it with the given type
// (AnyPropertyType takes any) in 32-bit items; nothing when it is missing, of another
// type or of another item size. Xlib hands 32-bit items over as longs, whatever their size.
inline std::optional<std::vector<unsigned long>> ReadProperty32(Display* display, Window window, Atom property,
                                                                Atom type, long maxItems) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool read = XGetWindowProperty(display, window, property, 0, maxItems, False, type, &actualType, &format,
                                       &count, &after, &data) == Success;
  std::optional<std::vector<unsigned long>> items;
  if (read && actualType != None && (type == AnyPropertyType || actualType == type) && format == 32) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    items.emplace(values, values + (data ? count : 0));
  }
  if (data) XFree(data);
  return items;
}
