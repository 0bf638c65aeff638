// The saver window on Win32: a black, topmost pop-up over the primary display (and a
// plain black one over every other monitor), or a disabled child of a host's window.
// Its canvas draws into a DIB section; each drawing operation is copied to the window
// with one BitBlt of the changed rectangle.
#pragma once

#include <memory>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "interfaces/Windowing.h"
#include "Win32Headers.h"

class Win32SaverWindow : public SaverWindow, private CanvasObserver {
 public:
  Win32SaverWindow(HWND owner, SaverWindowEvents& events);
  ~Win32SaverWindow() override;
  Win32SaverWindow(const Win32SaverWindow&) = delete;
  Win32SaverWindow& operator=(const Win32SaverWindow&) = delete;

  TCanvas& Canvas() override;
  TRect BoundsRect() const override { return bounds_; }
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
  void EmbedIn(TWindowHandle host) override;
  void Close() override;

  bool closed() const { return closed_; }
  // Creates the window if need be and shows it (topmost, with its monitor covers).
  void Show();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
  bool TakeInput(UINT message);
  void CanvasChanged(const TRect& changed) override;
  HWND Handle();
  void CreateCovers();
  void MakeBacking();
  void FreeBacking();
  HDC BackingDc() const;
  void Paint();

  HWND owner_;
  SaverWindowEvents& events_;
  TRect bounds_;
  HWND window_ = nullptr;
  std::vector<HWND> covers_;
  std::unique_ptr<PixelMemory> backing_;  // a DIB section: GDI draws text into it too
  TCanvas canvas_;
  bool closed_ = false;
};
