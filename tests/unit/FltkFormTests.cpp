// The FLTK forms' labels on an X server of the tests' own: each is as large as its text
// in its font (the face that stands in for Arial is wider than Arial in places) and
// keeps the edge of its design place that its text lines up at; the uninstaller's
// product name, longer than its panel, leaves the panel's bevel whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ConfigFormLabels.h"
#include "fltk/FltkConfigDialog.h"
#include "fltk/FltkRemoveForm.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

namespace {

// Xvfb with the display number it picks itself, as DISPLAY for the test.
class VirtualDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    server_ = fork();
    ASSERT_GE(server_, 0);
    if (server_ == 0) {
      close(ready[0]);
      freopen("/dev/null", "w", stderr);  // its notes on the numbers it found taken
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    std::string number;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;  // written once it takes clients
    close(ready[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  void TearDown() override {
    if (server_ <= 0) return;
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }

 private:
  pid_t server_ = -1;
};

[[maybe_unused]] const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new VirtualDisplay);

double TextWidth(const Fl_Widget& widget) {
  fl_font(widget.labelfont(), widget.labelsize());
  return fl_width(widget.label());
}

TEST(FltkConfigForm, LabelsShowTheirWholeText) {
  fl_open_display();
  FltkConfigForm form;
  const auto widget = [&](const char* name) { return dynamic_cast<Fl_Widget*>(form.FindComponent(name)); };
  for (const DesignedLabel& l : kConfigFormLabels) {
    SCOPED_TRACE(l.name);
    const Fl_Widget* label = widget(l.name);
    const Fl_Widget* panel = widget(l.panel);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_GE(label->w(), TextWidth(*label));
    EXPECT_LT(label->w(), TextWidth(*label) + 1);
    fl_font(label->labelfont(), label->labelsize());
    EXPECT_GE(label->h(), fl_height());
    EXPECT_EQ(label->y() - panel->y(), l.y);
    const Fl_Widget* named = widget(l.control);
    if (l.anchor == DesignedLabel::kRight) {
      EXPECT_EQ(label->x() + label->w() - panel->x(), l.x + l.w);
      EXPECT_LT(label->x() + label->w(), named->x());
    } else {
      EXPECT_EQ(label->x() - panel->x(), l.x);
      EXPECT_GT(label->x(), named->x() + named->w() - 1);
    }
    EXPECT_GE(label->x(), panel->x() + 2);
    EXPECT_LE(label->x() + label->w(), panel->x() + panel->w() - 2);
  }
}

// The uninstaller's window while it shows: what its texts take, and the panel's bevel
// read back from the screen.
struct RemoveFormSeen {
  struct Text {
    std::string text;
    int x, y, w, h;
    double width;    // of the text in its font
    int lineHeight;  // of its font
    int insideRight, insideBottom;  // of its container: the window, or the panel within its bevel
  };
  std::vector<Text> texts;
  int panelX = 0, panelY = 0, panelW = 0, panelH = 0;
  std::vector<std::string> marredBevel;
  bool seen = false;

  void Look(Fl_Window& window) {
    seen = true;
    Collect(window, window.w(), window.h());
    window.make_current();
    std::unique_ptr<uchar[]> pixels(fl_read_image(nullptr, panelX, panelY, panelW, panelH));
    const auto check = [&](int x, int y, Fl_Color expected) {
      const uchar* p = &pixels[(y * panelW + x) * 3];
      if (fl_rgb_color(p[0], p[1], p[2]) != expected) marredBevel.push_back(std::to_string(x) + "," + std::to_string(y));
    };
    // The right and the bottom edge, outer (light) and inner (shadow), between the corners.
    const Fl_Color light = fl_rgb_color(255, 255, 255), shadow = fl_rgb_color(128, 128, 128);
    for (int y = 2; y < panelH - 2; ++y) {
      check(panelW - 1, y, light);
      check(panelW - 2, y, shadow);
    }
    for (int x = 2; x < panelW - 2; ++x) {
      check(x, panelH - 1, light);
      check(x, panelH - 2, shadow);
    }
  }

  // The texts in the group, and the panel: the group within the window.
  void Collect(Fl_Group& group, int insideRight, int insideBottom) {
    for (int i = 0; i < group.children(); ++i) {
      Fl_Widget& widget = *group.child(i);
      if (Fl_Group* panel = widget.as_group()) {
        panelX = panel->x(), panelY = panel->y(), panelW = panel->w(), panelH = panel->h();
        Collect(*panel, panelX + panelW - 2, panelY + panelH - 2);
      } else if (widget.label() && !dynamic_cast<Fl_Button*>(&widget)) {
        fl_font(widget.labelfont(), widget.labelsize());
        texts.push_back({widget.label(), widget.x(), widget.y(), widget.w(), widget.h(), fl_width(widget.label()),
                         fl_height(), insideRight, insideBottom});
      }
    }
  }
};

// Looks at the window once it is on the screen and drawn, then closes it; gives up after
// half a minute.
struct RemoveFormWatch {
  RemoveFormSeen& seen;
  FltkRemoveForm& form;
  int ticks = 0;

  static void Poll(void* data) {
    auto& w = *static_cast<RemoveFormWatch*>(data);
    Fl_Window* window = Fl::first_window();
    XWindowAttributes attributes{};
    const bool viewable = window && window->shown() && XGetWindowAttributes(fl_display, fl_xid(window), &attributes) &&
                          attributes.map_state == IsViewable;
    if (viewable) {
      window->redraw();
      Fl::flush();
      XSync(fl_display, False);
      w.seen.Look(*window);
    }
    if (viewable || ++w.ticks > 600) {
      w.form.Close();
    } else {
      Fl::repeat_timeout(0.05, Poll, data);
    }
  }
};

RemoveFormSeen ShowRemoveForm() {
  RemoveFormSeen seen;
  FltkRemoveForm form;
  RemoveFormWatch watch{seen, form};
  Fl::add_timeout(0.05, RemoveFormWatch::Poll, &watch);
  form.Run("Uninstall Screen Saver", [] {}, [] {});
  return seen;
}

TEST(FltkRemoveForm, TextsShowWholeAndTheProductNameLeavesThePanelsBevelWhole) {
  const RemoveFormSeen seen = ShowRemoveForm();
  ASSERT_TRUE(seen.seen) << "the window never showed";
  struct Expected {
    const char* text;
    int x, y;
    bool fits;  // within its container, inside the panel's bevel
  };
  const Expected expected[] = {
      {"Uninstall Screen Saver", 8 + 12, 8 + 8, true},
      {"by", 8 + 140, 8 + 32, true},
      {"Fennowick", 8 + 160, 8 + 28, false},
      {"Do you wish to remove this screen saver?", 8, 68, true},
  };
  ASSERT_EQ(seen.texts.size(), std::size(expected));
  for (size_t i = 0; i < seen.texts.size(); ++i) {
    const auto& t = seen.texts[i];
    SCOPED_TRACE(t.text);
    EXPECT_EQ(t.text, expected[i].text);
    EXPECT_EQ(t.x, expected[i].x);
    EXPECT_EQ(t.y, expected[i].y);
    EXPECT_GE(t.w, t.width);
    EXPECT_GE(t.h, t.lineHeight);
    if (expected[i].fits) {
      EXPECT_LE(t.x + t.w, t.insideRight);
      EXPECT_LE(t.y + t.h, t.insideBottom);
    }
  }
  EXPECT_TRUE(seen.marredBevel.empty()) << seen.marredBevel.size() << " pixels of the bevel changed, the first at "
                                        << seen.marredBevel.front();
}

}  // namespace
