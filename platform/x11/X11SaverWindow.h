// The saver window on X11. Full screen: an override-redirect window on the primary
// output, raised above all others, with keyboard and pointer grabbed, plus a plain black
// window on every other output. Preview: a child of the host's window that selects no
// input. Hosted: the window a screen-saver host handed over. Its canvas draws into
// client memory, and each drawing operation is sent to the server when it returns.
#pragma once


#include <chrono>
#include <memory>
#include <vector>

#include "X11Backing.h"
#include "X11WindowSystem.h"
#include "graphics/Canvas.h"
#include "interfaces/Windowing.h"

class X11SaverWindow : public SaverWindow, private CanvasObserver {
 public:
  X11SaverWindow(X11WindowSystem& system, SaverWindowEvents& events);
  ~X11SaverWindow() override;

  TCanvas& Canvas() override;
  TRect BoundsRect() const override { return bounds_; }
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
  void EmbedIn(TWindowHandle host) override;
  void Close() override { closed_ = true; }

  bool closed() const { return closed_; }
  // Makes the window if it does not exist yet, maps it and takes the input.
  void Show();
  void HandleEvent(const XEvent& event);
  // The host or our own window has gone away (an error on a request naming it).
  bool Lost() const;
  void ApplyCursor();
  // Raises the full-screen window when it was found covered and the last raise is far
  // enough back; RaiseDue tells when that will be.
  void RaiseWhenDue();
  std::chrono::steady_clock::time_point RaiseDue() const;
  // The system or the program's environment asks the window to close.
  void RequestClose() { events_.CloseMessage(); }

 private:
  enum class Kind { Unmade, FullScreen, Preview, Hosted };

  void CanvasChanged(const TRect& changed) override;
  void CreateFullScreen();
  void CreateCovers();
  void CreateHosted();
  Window CreateBlackWindow(Window parent, const TRect& r, long eventMask, bool overrideRedirect);
  void MakeBacking();
  void Grab();
  bool IsOurs(Window w) const;
  bool CoveredByOthers();

  X11WindowSystem& system_;
  SaverWindowEvents& events_;
  X11Connection& connection_;
  TRect bounds_;
  Kind kind_ = Kind::Unmade;
  Window window_ = 0;
  Window host_ = 0;
  std::vector<Window> covers_;
  GC gc_ = nullptr;
  Cursor blank_ = 0;
  std::unique_ptr<X11Backing> backing_;
  TCanvas canvas_;
  bool closed_ = false;
  bool grabbed_ = false;
  bool raiseWanted_ = false;
  std::chrono::steady_clock::time_point nextRaise_{};
};
