// A window's pixels kept in client memory: the canvas draws there, and each changed
// rectangle is sent to the server at once. Through MIT-SHM where the server offers it
// (the server reads our memory; we wait until it has), else through plain XPutImage.
#pragma once


#include <memory>

#include "X11Connection.h"
#include "graphics/Types.h"

class X11Backing {
 public:
  // Black all over. Throws EOutOfResources when the memory cannot be had.
  X11Backing(X11Connection& connection, int32_t width, int32_t height);
  ~X11Backing();
  X11Backing(const X11Backing&) = delete;
  X11Backing& operator=(const X11Backing&) = delete;

  const PixelSurface& surface() const { return surface_; }
  bool sharedMemory() const { return shm_.shmid >= 0; }

  // Sends the rectangle (clipped to the pixels) to the same place of the drawable and
  // returns when the server has read it, so that the memory may be drawn on again.
  void Push(Drawable drawable, GC gc, const TRect& rect);

 private:
  bool AttachSharedMemory();
  void AllocateHeap();
  void ConvertForServer(const TRect& rect);

  X11Connection& connection_;
  PixelSurface surface_;
  XShmSegmentInfo shm_{};
  std::unique_ptr<Pixel[]> heap_;
  XImage* image_ = nullptr;  // the server's view of the pixels (or of a converted copy)
};
