// The uninstaller's removal: which files go, the uninstall entry, the names that remove
// nothing, links, and the folder tree that stands in for the registry.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BaInstall.h"
#include "SaverRemoval.h"
#include "TempDir.h"
#include "interfaces/SystemRegistry.h"
#include "rtl/CommandLine.h"
#include "uMain.h"

namespace fs = std::filesystem;

namespace {

// Sets (or with nullopt, unsets) an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) ::setenv(name_, value->c_str(), 1);
    else ::unsetenv(name_);
  }
  const char* name_;
  std::optional<std::string> old_;
};

void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry below root, links not followed: its path, its kind, a link's target and a
// file's content.
std::set<std::string> Snapshot(const fs::path& root) {
  std::set<std::string> entries;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    const std::string path = e.path().lexically_relative(root).string();
    if (e.is_symlink()) entries.insert(path + " -> " + fs::read_symlink(e.path()).string());
    else if (e.is_directory()) entries.insert(path + "/");
    else entries.insert(path + " = " + ReadText(e.path()));
  }
  return entries;
}

// One world: a home folder holding the saver folder (where the uninstaller lies), a
// folder outside it, and the registry under home/data.
class Scene {
 public:
  Scene() : data_("XDG_DATA_HOME", home_.File("data")), homeVar_("HOME", home_.File("")) {
    fs::create_directories(Savers());
    fs::create_directories(Outside());
  }
  ~Scene() { SetCommandLine({}); }

  fs::path Home() const { return home_.File(""); }
  fs::path Savers() const { return Home() / "savers"; }
  fs::path Outside() const { return Home() / "outside"; }
  fs::path Uninstall() const {
    return Home() / "data/slidesaver/registry/HKEY_LOCAL_MACHINE/Software/Microsoft/Windows/CurrentVersion/Uninstall";
  }
  std::string SaverFolder() const { return Savers().string() + "/"; }

  // Files in the saver folder; a name ending in "/" makes a folder holding one file.
  void Files(const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
      if (name.ends_with('/')) WriteText(Savers() / name / "Demo.scr", "inner");
      else WriteText(Savers() / name, name);
    }
  }

  // An uninstall entry with a value, written through the registry.
  void Entry(const std::string& key) const {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kUninstallKey + key, true));
    registry.WriteString("DisplayName", key);
  }

  std::set<std::string> SaverFolderNames() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(Savers())) names.insert(e.path().filename().string());
    return names;
  }

  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(Uninstall())) names.insert(e.path().filename().string());
    return names;
  }

  // The command line of the uninstaller started from the saver folder.
  void Arguments(std::vector<std::string> args) const {
    args.insert(args.begin(), (Savers() / "saverremove").string());
    SetCommandLine(args);
  }

 private:
  TempDir home_;
  ScopedEnv data_;
  ScopedEnv homeVar_;  // XScreenSaver's list, ~/.xscreensaver, lies there
};

// Records what the handlers ask of the window, and what the saver folder held when the
// window closed.
class FakeForm : public TRemoveFormView {
 public:
  explicit FakeForm(const Scene& scene) : scene_(scene) {}
  void SetEnabled(bool enabled) override { calls.push_back(enabled ? "enable" : "disable"); }
  void ShowHourGlass() override { calls.push_back("hourglass"); }
  void Close() override {
    calls.push_back("close");
    filesAtClose = scene_.SaverFolderNames();
  }

  std::vector<std::string> calls;
  std::set<std::string> filesAtClose;

 private:
  const Scene& scene_;
};

const std::vector<std::string> kDemoFiles = {"Demo.scr",  "Demo.epc",  "Demo.epi",   "Demo.mp3",  "Demo",
                                             "Demo.tar.gz", "DemoX.scr", "Demo_.scr", "XDemo.scr", ".Demo.txt",
                                             "Demo.old/", "Other.scr"};

}  // namespace

TEST(Removal, DeletesTheSaversFilesAndThenItsEntry) {
  struct Case {
    std::string name;
    std::vector<std::string> files;
    std::set<std::string> kept;
    std::set<std::string> entriesLeft;
  };
  const std::vector<Case> cases = {
      // The saver's files, with or without extension; a longer name, a hidden file and a
      // folder stay.
      {"Demo", kDemoFiles, {"DemoX.scr", "Demo_.scr", "XDemo.scr", ".Demo.txt", "Demo.old", "Other.scr"}, {"DemoX", "Other", ".Demo"}},
      // Letters compare without regard to case, for files and entry alike.
      {"demo", {"DEMO.SCR", "demo.Epc", "Demo"}, {}, {"DemoX", "Other", ".Demo"}},
      // No file at all: the entry still goes.
      {"Demo", {"Other.scr"}, {"Other.scr"}, {"DemoX", "Other", ".Demo"}},
      // Hidden files named after the saver stay; the entry goes.
      {".Demo", {".Demo.scr", ".Demo", "Demo.scr"}, {".Demo.scr", ".Demo", "Demo.scr"}, {"Demo", "DemoX", "Other"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    scene.Files(c.files);
    for (const char* key : {"Demo", "Demo\\Sub", "Demo\\Sub\\Deeper", "Demo\\Another", "DemoX", "Other", ".Demo"}) {
      scene.Entry(key);
    }
    RemoveSaverFiles(scene.SaverFolder(), c.name);
    EXPECT_EQ(scene.SaverFolderNames(), c.kept);
    EXPECT_EQ(scene.Entries(), c.entriesLeft);
    if (c.kept.contains("Demo.old")) {
      EXPECT_EQ(ReadText(scene.Savers() / "Demo.old/Demo.scr"), "inner");
    }
  }
}

TEST(Removal, NamesThatAreNoPlainFileNameRemoveNothing) {
  const std::vector<std::vector<std::string>> commandLines = {
      {"*"}, {"../Demo"}, {"..\\Demo"}, {"C:Demo"}, {""}, {"."}, {".."}, {"a/b"}, {"a\\b"}, {"a?"}, {"Dem?"},
      {"Demo*"}, {"savers/Demo"},
      {},                // no argument
      {"Demo", "Demo"},  // two
  };
  for (const std::vector<std::string>& args : commandLines) {
    SCOPED_TRACE(args.empty() ? "(none)" : args[0] + (args.size() > 1 ? " +" : ""));
    Scene scene;
    scene.Files(kDemoFiles);
    scene.Files({"a", "b", "a?", "Dem?.scr"});
    WriteText(scene.Home() / "Demo.scr", "beside the saver folder");
    WriteText(scene.Home() / ".xscreensaver", "programs: \\\n  " + (scene.Savers() / "Demo").string() + " /s \\n\\\n  " +
                                                  (scene.Home() / "Demo").string() + " /s \\n\\\n\n");
    for (const char* key : {"Demo", "Demo\\Sub", "a", "b", ".Demo"}) scene.Entry(key);
    const std::set<std::string> before = Snapshot(scene.Home());
    scene.Arguments(args);
    FakeForm form(scene);
    TfrmMain(form).btnOKClick();
    EXPECT_EQ(Snapshot(scene.Home()), before);
    EXPECT_EQ(form.calls, (std::vector<std::string>{"disable", "hourglass", "close"}));
  }
}

TEST(Removal, OKRemovesWhileDisabledAndThenCloses) {
  Scene scene;
  scene.Files({"Demo.scr", "Demo.epc", "Other.scr"});
  scene.Entry("Demo");
  scene.Arguments({"Demo"});
  FakeForm form(scene);
  TfrmMain(form).btnOKClick();
  EXPECT_EQ(form.calls, (std::vector<std::string>{"disable", "hourglass", "close"}));
  EXPECT_EQ(form.filesAtClose, (std::set<std::string>{"Other.scr"}));
  EXPECT_EQ(scene.Entries(), std::set<std::string>{});
}

TEST(Removal, OKAlsoTakesTheSaverOffXScreenSaversList) {
  Scene scene;
  scene.Files({"Demo", "Demo.epc", "Other"});
  scene.Entry("Demo");
  const std::string other = (scene.Savers() / "Other").string() + " /s";
  const std::string list = "programs:\t\\\n  qix --root \\n\\\n";
  WriteText(scene.Home() / ".xscreensaver", "selected: 2\n" + list + "  " + (scene.Savers() / "Demo").string() +
                                                " /s \\n\\\n  " + other + " \\n\\\n\n");
  scene.Arguments({"Demo"});
  FakeForm form(scene);
  TfrmMain(form).btnOKClick();
  EXPECT_EQ(scene.SaverFolderNames(), std::set<std::string>{"Other"});
  EXPECT_EQ(ReadText(scene.Home() / ".xscreensaver"), "selected: 1\n" + list + "  " + other + " \\n\\\n\n");

}

TEST(Removal, CancelClosesAndRemovesNothing) {
  Scene scene;
  scene.Files({"Demo.scr", "Demo.epc"});
  scene.Entry("Demo");
  scene.Arguments({"Demo"});
  const std::set<std::string> before = Snapshot(scene.Home());
  FakeForm form(scene);
  TfrmMain(form).btnCancelClick();
  EXPECT_EQ(form.calls, std::vector<std::string>{"close"});
  EXPECT_EQ(Snapshot(scene.Home()), before);
}

// The uninstaller's folder is a saver's: started through the search path, or from the
// folder where the program itself lies, it has none and removes nothing, not even the entry.
TEST(Removal, StartedFromThePathOrFromTheProgramsOwnFolderRemovesNothing) {
  const fs::path program = fs::read_symlink("/proc/self/exe");
  const std::vector<std::pair<std::string, std::function<std::string(const Scene&)>>> startedAs = {
      {"by name through PATH", [](const Scene&) { return std::string("saverremove"); }},
      {"from the program's folder", [&](const Scene&) { return (program.parent_path() / "saverremove").string(); }},
      {"from a link to that folder", [&](const Scene& scene) {
         fs::create_directory_symlink(program.parent_path(), scene.Home() / "bin");
         return (scene.Home() / "bin/saverremove").string();
       }},
  };
  for (const auto& [how, argv0] : startedAs) {
    SCOPED_TRACE(how);
    Scene scene;
    scene.Files({"Demo", "Demo.epc", "Other.scr"});
    fs::create_symlink(program, scene.Savers() / "saverremove");
    scene.Entry("Demo");
    const ScopedEnv path("PATH", scene.Savers().string());  // the shell would find it there
    SetCommandLine({argv0(scene), "Demo"});
    const std::set<std::string> before = Snapshot(scene.Home());
    FakeForm form(scene);
    TfrmMain(form).btnOKClick();
    EXPECT_EQ(Snapshot(scene.Home()), before);
    EXPECT_EQ(form.calls, (std::vector<std::string>{"disable", "hourglass", "close"}));
  }
}

// Without the owner's write bit a file is read-only and stays, whoever runs the removal;
// a link goes, whatever it points to.
TEST(Removal, AReadOnlyFileStaysAndTheRestGo) {
  Scene scene;
  scene.Files({"Demo.scr", "Demo.epc", "Demo.epi", "Demo.mp3", "Demo"});
  WriteText(scene.Outside() / "target", "read-only");
  for (const auto& [file, mode] : {std::pair{scene.Savers() / "Demo.scr", 0444}, {scene.Savers() / "Demo.epc", 0464},
                                   {scene.Savers() / "Demo.epi", 0200}, {scene.Outside() / "target", 0444}}) {
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
  }
  fs::create_symlink(scene.Outside() / "target", scene.Savers() / "Demo.wav");
  scene.Entry("Demo");
  RemoveSaverFiles(scene.SaverFolder(), "Demo");
  EXPECT_EQ(scene.SaverFolderNames(), (std::set<std::string>{"Demo.scr", "Demo.epc"}));
  EXPECT_EQ(ReadText(scene.Outside() / "target"), "read-only");
  EXPECT_EQ(scene.Entries(), std::set<std::string>{});
}

TEST(Removal, LinksGoThemselvesAndWhatTheyPointToStays) {
  Scene scene;
  WriteText(scene.Outside() / "target.scr", "the program");
  WriteText(scene.Outside() / "folder/Demo.scr", "kept");
  fs::create_symlink(scene.Outside() / "target.scr", scene.Savers() / "Demo.scr");
  fs::create_symlink(scene.Outside() / "folder", scene.Savers() / "Demo");
  fs::create_symlink(scene.Outside() / "missing", scene.Savers() / "Demo.epc");
  const std::set<std::string> outside = Snapshot(scene.Outside());
  RemoveSaverFiles(scene.SaverFolder(), "Demo");
  EXPECT_EQ(scene.SaverFolderNames(), std::set<std::string>{});
  EXPECT_EQ(Snapshot(scene.Outside()), outside);
}

TEST(Removal, AFileThatCannotBeDeletedStaysAndTheRestGo) {
  // An immutable file cannot be unlinked, not even by root; it stands for a file that is
  // in use or protected. Setting the flag needs a file system and the right to do so.
  Scene scene;
  scene.Files({"Demo.scr", "Demo.epc", "Demo.epi"});
  scene.Entry("Demo");
  const std::string stuck = (scene.Savers() / "Demo.epc").string();
  const int fd = ::open(stuck.c_str(), O_RDONLY);
  int flags = 0;
  const bool immutable = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                         (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (!immutable) {
    ::close(fd);
    GTEST_SKIP() << "cannot make a file immutable here";
  }
  RemoveSaverFiles(scene.SaverFolder(), "Demo");
  const std::set<std::string> left = scene.SaverFolderNames();
  const std::set<std::string> entries = scene.Entries();
  flags &= ~FS_IMMUTABLE_FL;
  ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  ::close(fd);
  EXPECT_EQ(left, std::set<std::string>{"Demo.epc"});
  EXPECT_EQ(entries, std::set<std::string>{});
}

TEST(Removal, DeletingTheEntryNeverFollowsALinkOutOfTheRegistry) {
  Scene scene;
  WriteText(scene.Outside() / "keep/value", "outside");
  WriteText(scene.Outside() / "Demo/DisplayName", "outside");
  scene.Entry("Demo\\Sub");
  fs::create_symlink(scene.Outside() / "keep", scene.Uninstall() / "Demo/Sub/LinkedKey");
  fs::create_symlink(scene.Outside() / "keep/value", scene.Uninstall() / "Demo/LinkedValue");
  fs::create_symlink(scene.Outside() / "keep", scene.Uninstall() / "Linked");
  const std::set<std::string> outside = Snapshot(scene.Outside());

  DeleteUninstallEntry("Demo");
  EXPECT_FALSE(fs::exists(fs::symlink_status(scene.Uninstall() / "Demo")));
  DeleteUninstallEntry("Linked");  // a link is no key: it is neither followed nor deleted
  EXPECT_TRUE(fs::is_symlink(scene.Uninstall() / "Linked"));
  EXPECT_EQ(Snapshot(scene.Outside()), outside);

  // A link in place of the uninstall key itself leads nowhere either.
  fs::remove_all(scene.Uninstall());
  fs::create_symlink(scene.Outside(), scene.Uninstall());
  DeleteUninstallEntry("Demo");
  EXPECT_EQ(Snapshot(scene.Outside()), outside);
}

TEST(Registry, ValuesAreFilesInTheKeysFolder) {
  Scene scene;
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(std::string(kUninstallKey) + "Demo", true));
    registry.WriteString("DisplayName", "Démo – Ocean");
    registry.WriteInteger("NoModify", 1);
    registry.WriteInteger("Negative", -2147483647 - 1);
  }
  const fs::path key = scene.Uninstall() / "Demo";
  EXPECT_EQ(ReadText(key / "DisplayName"), "Démo – Ocean");
  EXPECT_EQ(ReadText(key / "NoModify"), "1");
  EXPECT_EQ(ReadText(key / "Negative"), "-2147483648");

  TRegistry registry;
  // Names compare without regard to case; a rewrite keeps the spelling on disk.
  ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\microsoft\\Windows\\CurrentVersion\\Uninstall\\demo", false));
  EXPECT_EQ(registry.ReadString("displayname"), "Démo – Ocean");
  EXPECT_EQ(registry.ReadInteger("NOMODIFY"), 1);
  EXPECT_EQ(registry.ReadInteger("Negative"), -2147483647 - 1);
  registry.WriteString("DISPLAYNAME", "Ocean");
  EXPECT_EQ(ReadText(key / "DisplayName"), "Ocean");
  EXPECT_FALSE(fs::exists(key / "DISPLAYNAME"));

  EXPECT_EQ(registry.ReadString("Missing"), "");
  EXPECT_FALSE(registry.ValueExists("Missing"));
  EXPECT_THROW(registry.ReadInteger("Missing"), ERegistryException);
  EXPECT_THROW(registry.ReadInteger("DisplayName"), ERegistryException);
  EXPECT_THROW(registry.WriteString("a/b", "x"), ERegistryException);
  EXPECT_THROW(registry.WriteString("..", "x"), ERegistryException);
}

TEST(Registry, KeyPathsStayInsideTheTree) {
  Scene scene;
  TRegistry registry;
  EXPECT_FALSE(registry.OpenKey("Software\\Missing", false));
  EXPECT_FALSE(fs::exists(scene.Home() / "data")) << "opening without create makes nothing";

  ASSERT_TRUE(registry.OpenKey("Software\\A\\", true));
  EXPECT_TRUE(fs::is_directory(scene.Home() / "data/slidesaver/registry/HKEY_LOCAL_MACHINE/Software/A"));
  for (const char* bad : {"..\\X", "B\\.\\C", "a/b", "..", "."}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(registry.OpenKey(bad, true));
    EXPECT_FALSE(registry.DeleteKey(bad));
  }
  EXPECT_FALSE(registry.DeleteKey(""));
  EXPECT_FALSE(registry.DeleteKey("\\"));
  EXPECT_EQ(Snapshot(scene.Home() / "data/slidesaver/registry"),
            (std::set<std::string>{"HKEY_LOCAL_MACHINE/", "HKEY_LOCAL_MACHINE/Software/", "HKEY_LOCAL_MACHINE/Software/A/"}));

  // Relative to the open key, and from the root with a leading backslash.
  ASSERT_TRUE(registry.OpenKey("B\\C", true));
  EXPECT_TRUE(registry.KeyExists("\\Software\\A\\B\\C"));
  ASSERT_TRUE(registry.OpenKey("\\Software", false));
  EXPECT_TRUE(registry.DeleteKey("a\\b"));
  EXPECT_TRUE(registry.KeyExists("A"));
  EXPECT_FALSE(registry.KeyExists("A\\B"));
}

TEST(Registry, LiesInTheUsersDataFolder) {
  TempDir home;
  const ScopedEnv homeVar("HOME", home.File(""));
  for (const std::optional<std::string>& data : {std::optional<std::string>(), std::optional<std::string>("relative/data")}) {
    const ScopedEnv dataVar("XDG_DATA_HOME", data);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software", true));
    registry.WriteInteger("Answer", 42);
    EXPECT_EQ(ReadText(fs::path(home.File("")) / ".local/share/slidesaver/registry/HKEY_LOCAL_MACHINE/Software/Answer"), "42");
    fs::remove_all(home.File(".local"));
  }
}
