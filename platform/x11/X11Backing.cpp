#include "X11Backing.h"

#include <pthread.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <new>

namespace {

constexpr size_t kMaxPixels = size_t{1} << 28;  // 1 GiB of pixels: far beyond any display

// An 8-bit channel value scaled into the bits of a visual's colour mask.
unsigned long Channel(uint8_t value, unsigned long mask) {
  if (!mask) return 0;
  const int shift = __builtin_ctzl(mask);
  const unsigned long max = mask >> shift;
  return ((value * max + 127) / 255) << shift;
}

// A segment of this size attached to us and already marked for removal, or null.
char* MakeMarkedSegment(size_t size, int& shmid) {
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  void* address = shmid >= 0 ? shmat(shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
  if (shmid >= 0) shmctl(shmid, IPC_RMID, nullptr);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return address == reinterpret_cast<void*>(-1) ? nullptr : static_cast<char*>(address);
}

}  // namespace

X11Backing::X11Backing(X11Connection& connection, int32_t width, int32_t height) : connection_(connection) {
  shm_.shmid = -1;
  surface_.Width = std::max(width, 1);
  surface_.Height = std::max(height, 1);
  surface_.Stride = surface_.Width;
  if (size_t(surface_.Width) * size_t(surface_.Height) > kMaxPixels) throw EOutOfResources("Window too large");
  if (!(connection_.nativePixels() && connection_.hasShm() && AttachSharedMemory())) AllocateHeap();
}

X11Backing::~X11Backing() {
  Display* display = connection_.display();
  if (sharedMemory()) {
    XShmDetach(display, &shm_);
    XSync(display, False);
    image_->data = nullptr;
    XDestroyImage(image_);
    shmdt(shm_.shmaddr);
  } else if (image_) {
    if (connection_.nativePixels()) image_->data = nullptr;  // the heap pixels are ours
    XDestroyImage(image_);
  }
}

// A segment that is not marked for removal outlives the process: it is marked as soon as
// we are attached, before the server attaches (Linux lets a marked segment be attached
// while it lives), and no catchable signal is taken between its making and its marking.
// Only a SIGKILL within those two system calls could leave it. Fresh segments are zero:
// black.
bool X11Backing::AttachSharedMemory() {
  Display* display = connection_.display();
  image_ = XShmCreateImage(display, connection_.visual(), connection_.depth(), ZPixmap, nullptr, &shm_,
                           surface_.Width, surface_.Height);
  if (!image_) return false;
  shm_.shmaddr = image_->data = MakeMarkedSegment(size_t(image_->bytes_per_line) * image_->height, shm_.shmid);
  shm_.readOnly = True;
  connection_.ClearErrors();
  const bool attached = shm_.shmaddr && XShmAttach(display, &shm_) && !connection_.AnyErrors();
  if (!attached) {
    // A server on another machine cannot see our memory.
    if (shm_.shmaddr) shmdt(shm_.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
    shm_.shmid = -1;
    return false;
  }
  surface_.Pixels = reinterpret_cast<Pixel*>(shm_.shmaddr);
  surface_.Stride = image_->bytes_per_line / 4;
  return true;
}

// Our pixels on the heap; a server with another pixel format gets a converted copy.
void X11Backing::AllocateHeap() {
  const size_t count = size_t(surface_.Width) * size_t(surface_.Height);
  heap_.reset(new (std::nothrow) Pixel[count]());
  if (!heap_) throw EOutOfResources("Out of memory for the window's pixels");
  surface_.Pixels = heap_.get();
  Display* display = connection_.display();
  if (connection_.nativePixels()) {
    image_ = XCreateImage(display, connection_.visual(), connection_.depth(), ZPixmap, 0,
                          reinterpret_cast<char*>(heap_.get()), surface_.Width, surface_.Height, 32, surface_.Width * 4);
  } else {
    image_ = XCreateImage(display, connection_.visual(), connection_.depth(), ZPixmap, 0, nullptr, surface_.Width,
                          surface_.Height, 32, 0);
    if (image_) image_->data = static_cast<char*>(std::calloc(size_t(image_->bytes_per_line), surface_.Height));
  }
  if (!image_ || !image_->data) throw EOutOfResources("Out of memory for the window's pixels");
}

void X11Backing::ConvertForServer(const TRect& r) {
  const Visual* v = connection_.visual();
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    const Pixel* row = surface_.Row(y);
    for (int32_t x = r.Left; x < r.Right; ++x)
      XPutPixel(image_, x, y,
                Channel(PixelRed(row[x]), v->red_mask) | Channel(PixelGreen(row[x]), v->green_mask) |
                    Channel(PixelBlue(row[x]), v->blue_mask));
  }
}

void X11Backing::Push(Drawable drawable, GC gc, const TRect& rect) {
  const TRect r = Intersect(rect, surface_.Bounds());
  if (r.IsEmpty()) return;
  Display* display = connection_.display();
  if (sharedMemory()) {
    XShmPutImage(display, drawable, gc, image_, r.Left, r.Top, r.Left, r.Top, r.Width(), r.Height(), False);
    XSync(display, False);  // the server has read the segment when this returns
    return;
  }
  if (!connection_.nativePixels()) ConvertForServer(r);
  XPutImage(display, drawable, gc, image_, r.Left, r.Top, r.Left, r.Top, r.Width(), r.Height());
  XFlush(display);  // Xlib copied the pixels into its buffer: ours are free again
}
