#include "CbScreenSaver.h"

#include <cmath>
#include <limits>

#include "interfaces/Screen.h"
#include "rtl/Exceptions.h"
#include "rtl/Math.h"
#include "rtl/StringList.h"
#include "util/CaUtils.h"

namespace {

// Seconds to milliseconds without undefined arithmetic: 0 or less gives 1 ms, more than
// 32 bits hold gives the largest 32-bit value.
int32_t IntervalMilliseconds(int32_t seconds) {
  const int64_t ms = int64_t{seconds} * 1000;
  if (ms <= 0) return 1;
  return static_cast<int32_t>(std::min<int64_t>(ms, std::numeric_limits<int32_t>::max()));
}

// A 32-bit product that wraps as the machine's integer multiplication does.
int32_t Product32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

std::unique_ptr<TBitmap> NewBitmap(int32_t width, int32_t height) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetWidth(width);
  bitmap->SetHeight(height);
  return bitmap;
}

bool AnyTransitionEnabled(const TSaverSettings& s) {
  for (uint8_t flag : s.Transitions)
    if (flag) return true;
  return false;
}

}  // namespace

TCbScreenSaver::TCbScreenSaver(TCanvas* Canvas, const TRect& R, const TSaverSettings& Settings, bool Preview)
    : FCanvas(Canvas), FSettings(Settings), FPreview(Preview) {
  FIntervalMs = IntervalMilliseconds(FSettings.IntervalSeconds);
  FTimer = std::make_unique<TTimer>();
  FTimer->SetEnabled(false);
  FTimer->OnTimer = [this] { TimerTick(); };
  FTitleBitmap = NewBitmap(Screen().Width(), Screen().Height());
  if (FSettings.ShowTitle) DrawTitlePage();
  FWorkBitmap = NewBitmap(Screen().Width(), Screen().Height());
  // The stage is one pixel wider and taller than the window, so that the zoom and
  // window effects, whose last rectangle may miss a column and a row, always cover it.
  FStageBitmap = NewBitmap(R.Right - R.Left + 1, R.Bottom - R.Top + 1);
  FTransition = std::make_unique<TCcTransition>();
  FSound = std::make_unique<TCdSound>();
}

TCbScreenSaver::~TCbScreenSaver() {
  FTimer.reset();
  FTitleBitmap.reset();
  FWorkBitmap.reset();
  FStageBitmap.reset();
  FSound.reset();  // stops a sound that still plays
}

void TCbScreenSaver::Start() {
  FCanvas->Brush.SetColor(FSettings.BackColor);
  FCanvas->FillRect(FCanvas->ClipRect());
  if (!FPreview && FSettings.SoundOn) StartSound();
  FTimer->SetInterval(100);
  FTimer->SetEnabled(true);
}

void TCbScreenSaver::Stop(std::unique_ptr<TCbScreenSaver> Saver) {
  Saver->FTransition.reset();
  // Saver goes out of scope here: the concrete engine's destructor runs, then this one's.
}

void TCbScreenSaver::StartSound() {
  if (!FSettings.HasSound) return;
  const std::string s = GetSoundFileName();
  if (!s.empty()) FSound->Play(s);
}

void TCbScreenSaver::TimerTick() {
  // A failure halts the show: the timer stays off and the last frame stays on screen.
  try {
    FTimer->SetEnabled(false);
    PrepareFrame();
    RunRandomTransition();
    // Random order without pictures has slide 0 and nothing else: once it is shown, no
    // later tick could change the picture, so the timer rests.
    if (!FSettings.Sequential && FSettings.ImageCount == 0) return;
    FTimer->SetInterval(static_cast<uint32_t>(FIntervalMs));
    FTimer->SetEnabled(true);
  } catch (const std::exception& e) {
    FHaltReason = *e.what() ? e.what() : "failure";
  } catch (...) {
    FHaltReason = "unknown failure";
  }
}

void TCbScreenSaver::PrepareFrame() {
  ComposeFrame();
  TCanvas& stage = FStageBitmap->Canvas();
  stage.StretchDraw(stage.ClipRect(), *FWorkBitmap);
}

void TCbScreenSaver::ComposeFrame() {
  AdvanceIndex();
  TCanvas& work = FWorkBitmap->Canvas();
  if (FCurrentIndex == 0) {
    work.Draw(0, 0, *FTitleBitmap);
    return;
  }
  work.Brush.SetColor(FSettings.BackColor);
  work.FillRect(work.ClipRect());
  TGraphic* g = GetGraphic(FCurrentIndex - 1);
  if (FSettings.FitToScreen) {
    FitPicture(*g);
  } else {
    work.Draw((FWorkBitmap->Width() - g->Width()) / 2, (FWorkBitmap->Height() - g->Height()) / 2, *g);
  }
  DrawCaption();
}

// Scales the picture to the screen, keeping its shape: full height when it is relatively
// taller than the screen (or of the same shape), else full width.
void TCbScreenSaver::FitPicture(TGraphic& g) {
  const int32_t W = FWorkBitmap->Width(), H = FWorkBitmap->Height();
  const long double rp = static_cast<long double>(g.Width()) / g.Height();
  if (!std::isfinite(rp)) throw EZeroDivide();
  const auto Rs = static_cast<double>(static_cast<long double>(W) / H);
  const auto Rp = static_cast<double>(rp);
  int32_t left, top, w, h;
  if (Rs >= Rp) {
    h = H;
    w = static_cast<int32_t>(Round(H * static_cast<long double>(Rp)));
    left = (W - w) / 2;
    top = 0;
  } else {
    w = W;
    h = static_cast<int32_t>(Round(W / static_cast<long double>(Rp)));
    left = 0;
    top = (H - h) / 2;
  }
  FWorkBitmap->Canvas().StretchDraw(Bounds(left, top, w, h), g);
}

void TCbScreenSaver::AdvanceIndex() {
  const int32_t count = FSettings.ImageCount;
  if (FSettings.Sequential) {
    if (++FCurrentIndex > count) FCurrentIndex = FSettings.ShowTitle ? 0 : 1;
  } else if (count == 0) {
    FCurrentIndex = 0;  // the only slide there is; drawing a different one could never end
  } else {
    int32_t a;
    do a = Random(count + 1);
    while (a == FCurrentIndex);
    FCurrentIndex = a;
  }
}

void TCbScreenSaver::RunRandomTransition() {
  if (!AnyTransitionEnabled(FSettings)) {
    // No effect may be played: the new frame replaces the old one at once.
    FLastEffect = 0;
    const TRect all = FStageBitmap->Canvas().ClipRect();
    FCanvas->CopyRect(all, FStageBitmap->Canvas(), all);
    return;
  }
  int32_t e;
  do e = Random(20);
  while (!FSettings.Transitions[e]);
  FLastEffect = e + 1;
  FTransition->Execute(FStageBitmap.get(), FCanvas, FLastEffect);
}

void TCbScreenSaver::DrawTitlePage() {
  TCanvas& c = FTitleBitmap->Canvas();
  const std::string title = FixedText(FSettings.SaverName) + " Screen Saver";
  c.Brush.SetColor(FSettings.BackColor);
  c.FillRect(c.ClipRect());
  c.Font.Size = 24;
  c.Font.Color = clLime;
  c.Font.Style = fsBold | fsItalic;
  c.TextOut((Screen().Width() - c.TextWidth(title)) / 2, static_cast<int32_t>(Round(Screen().Height() * 0.17L)), title);
  c.Font.Style = fsBold;

  const std::string intro = FixedText(FSettings.IntroText);
  if (!intro.empty()) {
    c.Font.Size = 12;
    c.Font.Color = clYellow;
    const int32_t x = static_cast<int32_t>(Round(Screen().Width() * 0.17L));
    int32_t y = static_cast<int32_t>(Round(Screen().Height() * 0.34L));
    for (const std::string& line : SplitTextLines(intro)) {
      c.TextOut(x, y, line);
      y += 49;
    }
  }

  // The author lines keep fixed rows; an empty one leaves its row blank.
  c.Font.Size = 10;
  c.Font.Color = clWhite;
  int32_t y = static_cast<int32_t>(Round(Screen().Height() * 0.75L));
  for (const std::string& line :
       {FixedText(FSettings.AuthorUrl), FixedText(FSettings.AuthorCompany), FixedText(FSettings.AuthorCopyright)}) {
    if (!line.empty()) c.TextOut((Screen().Width() - c.TextWidth(line)) / 2, y, line);
    y += 16;
  }
}

void TCbScreenSaver::DrawCaption() {
  const TCaptionEntry& entry = FSettings.Captions[FCurrentIndex - 1];
  const std::string text = FixedText(entry.Text);
  if (text.empty()) return;
  TCanvas& c = FWorkBitmap->Canvas();
  ApplyFontSpec(entry.Font, c.Font);
  int32_t x = entry.X;
  int32_t y = entry.Y;
  const int32_t lineH = c.TextHeight(text);
  const std::vector<std::string> lines = SplitTextLines(text);
  const auto count = static_cast<int32_t>(lines.size());
  // Compared unsigned, so negative positions are free places too.
  const auto position = static_cast<uint32_t>(entry.Position);
  if (position <= 2) {
    y = 16;
  } else if (position <= 5) {
    y = Screen().Height() - Product32(count, lineH) -
        static_cast<int32_t>(Round(Product32(count - 1, lineH) * 0.5L)) - 16;
  }
  for (const std::string& line : lines) {
    const int32_t w = c.TextWidth(line);
    if (position == 0 || position == 3) x = 16;
    else if (position == 1 || position == 4) x = (Screen().Width() - w) / 2;
    else if (position == 2 || position == 5) x = Screen().Width() - w - 16;
    c.TextOut(x, y, line);
    y += static_cast<int32_t>(Round(lineH * 1.5L));
  }
}
