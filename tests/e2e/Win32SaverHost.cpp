// A stand-in for the system's display-settings page, for the tests of the saver on
// Windows:
//   saver_host preview SAVER.scr W H STOPFILE  opens a W x H window, starts "SAVER /p <it>",
//                                              prints the window's handle; once STOPFILE
//                                              exists, prints the windows inside it, closes
//                                              it and prints the saver's exit code once it
//                                              has ended
//   saver_host short PATH                      prints the path's short (8.3) form
//   saver_host desktop READYFILE               makes sure the desktop is up, creates
//                                              READYFILE, and keeps the desktop up until
//                                              its standard input ends
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY && !GetParent(window)) PostQuitMessage(0);
  return DefWindowProcA(window, message, wParam, lParam);
}

// As on the settings page, the preview's place is a child window of the host's window:
// the host is 20 pixels larger all round, the child sits at (10, 10) inside it.
HWND MakeHostWindow(int width, int height, HWND* page) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = HostProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = "SaverHost";
  RegisterClassA(&wc);
  *page = CreateWindowExA(0, "SaverHost", "saver host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width + 20, height + 20, nullptr,
                          nullptr, wc.hInstance, nullptr);
  // It keeps its own painting out of the saver's window.
  HWND preview = CreateWindowExA(0, "SaverHost", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10, width, height,
                                 *page, nullptr, wc.hInstance, nullptr);
  UpdateWindow(*page);
  return preview;
}

// Runs the message loop, so that the host's window stays responsive, until the file exists.
void PumpUntil(const char* stopFile) {
  while (GetFileAttributesA(stopFile) == INVALID_FILE_ATTRIBUTES) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
}

// "child <class> <width>x<height> style <hex>" for each window inside the preview's place.
BOOL CALLBACK PrintChild(HWND child, LPARAM) {
  char name[64] = "";
  GetClassNameA(child, name, sizeof name);
  RECT r;
  GetWindowRect(child, &r);
  std::printf("child %s %ldx%ld style %08lx\n", name, r.right - r.left, r.bottom - r.top,
              static_cast<unsigned long>(GetWindowLongA(child, GWL_STYLE)));
  return TRUE;
}

int Preview(const char* saver, int width, int height, const char* stopFile) {
  HWND page = nullptr;
  HWND window = MakeHostWindow(width, height, &page);
  std::string command = std::string("\"") + saver + "\" /p " + std::to_string(reinterpret_cast<UINT_PTR>(window));
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::printf("cannot start %s\n", saver);
    return 2;
  }
  std::printf("host %lu\n", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)));
  std::fflush(stdout);
  PumpUntil(stopFile);
  EnumChildWindows(window, PrintChild, 0);
  DestroyWindow(page);  // the page goes, and the preview's place with it
  // A loaded machine under qemu can take many seconds to reach the saver's message loop.
  const DWORD waited = WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  std::printf(waited == WAIT_OBJECT_0 ? "saver ended %lu\n" : "saver still runs\n", static_cast<unsigned long>(code));
  if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  return 0;
}

// Wine's desktop ends a second after its last user, and a program that finds none starts
// one: held by one program from the start, every test meets the same desktop.
int HoldDesktop(const char* readyFile) {
  if (!IsWindow(GetDesktopWindow())) return 1;
  const HANDLE ready = CreateFileA(readyFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(ready);
  char buffer[64];
  DWORD n = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &n, nullptr) && n > 0) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "preview" && argc == 6) return Preview(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
  if (verb == "short" && argc == 3) {
    char buffer[MAX_PATH];
    const DWORD n = GetShortPathNameA(argv[2], buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 1;
    std::printf("%s\n", buffer);
    return 0;
  }
  if (verb == "desktop" && argc == 3) return HoldDesktop(argv[2]);
  std::fprintf(stderr, "usage: saver_host preview SAVER.scr W H STOPFILE | saver_host short PATH | saver_host desktop READYFILE\n");
  return 2;
}
