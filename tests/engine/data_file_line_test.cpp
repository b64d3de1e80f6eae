// SPDX-License-Identifier: GPL-3.0-or-later
// Data save and load lines: files in the save folder of the program
// folder, and nowhere else.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/save_file.h"
#include "platform/program_folder.h"
#include "platform/text_codec.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/line_builders.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace lines;
namespace fs = std::filesystem;

// Every file name gets a prefix made from the test's name, so tests do not clash in the shared
// save folder. Each path in created is removed when the test ends, even after a failure.
class DataFileLineTest : public EngineTest {
 protected:
  DataFileLineTest() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    prefix = std::string("engine_test_") + info->name();
  }
  ~DataFileLineTest() override {
    // remove_all also deletes folders, and for a link it removes the link itself without following
    // it.
    for (const fs::path& path : created) fs::remove_all(path);
  }

  // A file name for this test, removed afterwards; a path in the save folder.
  std::string Name(const std::string& suffix) {
    // The path is recorded before the file exists, so cleanup also covers files the engine
    // creates.
    const std::string name = prefix + suffix;
    created.push_back(Folder() / name);
    return name;
  }
  static fs::path Folder() { return fs::path(SaveFolderPath()); }

  // Reads the whole file in binary. A missing file gives an empty string.
  static std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void WriteFile(const fs::path& path, const std::string& bytes) {
    // The temporary stream writes and is closed at the end of the statement, before the engine
    // reads the file.
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::string prefix;
  std::vector<fs::path> created;
};

// The bytes include 0x00 and 0xFF, and the size comes from a variable. Save and both loads must
// therefore be binary and exact in length, whether the address comes from a variable or a literal.
TEST_F(DataFileLineTest, SaveThenLoadRoundTrip) {
  const std::string name = Name(".dat");
  target.Poke(kData, "\x01\x02\x00\xFF\x7F", 5);
  engine.variables[1] = kData;
  engine.variables[2] = 5;
  engine.variables[3] = kData + 0x100;
  auto code = CodeOf(Save(InVar(1), InVar(2), name), Load(InVar(3), name),
                     Load(Literal(kData + 0x200), name));
  EXPECT_TRUE(Run(*code));
  EXPECT_EQ(Contents(Folder() / name), std::string("\x01\x02\x00\xFF\x7F", 5));
  char back[5];
  target.Peek(kData + 0x100, back, 5);
  EXPECT_EQ(std::string(back, 5), std::string("\x01\x02\x00\xFF\x7F", 5));
  target.Peek(kData + 0x200, back, 5);
  EXPECT_EQ(std::string(back, 5), std::string("\x01\x02\x00\xFF\x7F", 5));
}

// A 2-byte save replaces the 12 old bytes instead of overwriting their start. A size-0 save at the
// unreadable kHole reads nothing, succeeds and leaves an empty file.
TEST_F(DataFileLineTest, SaveReplacesTheWholeFileEvenWithNothing) {
  const std::string name = Name(".dat");
  fs::create_directories(Folder());
  WriteFile(Folder() / name, "old contents");
  target.Poke(kData, "AB", 2);
  auto two = CodeOf(Save(Literal(kData), Literal(2), name));
  EXPECT_TRUE(Run(*two));
  EXPECT_EQ(Contents(Folder() / name), "AB");
  auto empty = CodeOf(Save(Literal(kHole), Literal(0), name));
  EXPECT_TRUE(Run(*empty));
  EXPECT_TRUE(fs::exists(Folder() / name));
  EXPECT_EQ(fs::file_size(Folder() / name), 0u);
}

// Save creates the missing save folder, which sits directly in the program folder.
TEST_F(DataFileLineTest, TheSaveFolderIsInTheProgramFolder) {
  const std::string name = Name(".dat");
  auto code = CodeOf(Save(Literal(kData), Literal(1), name));
  EXPECT_TRUE(Run(*code));
  EXPECT_TRUE(fs::is_directory(Folder()));
  EXPECT_EQ(Folder().parent_path(), fs::path(ProgramFolder()));
}

// The line holds the name in CP932, and the file appears on disk under its UTF-8 name.
TEST_F(DataFileLineTest, NamesAreCp932) {
  const std::string utf8Name = Name("_セーブ.dat");
  auto code = CodeOf(Save(Literal(kData), Literal(3), Cp932(utf8Name)));
  EXPECT_TRUE(Run(*code));
  EXPECT_EQ(fs::file_size(Folder() / utf8Name), 3u);
}

// A missing file and a folder both fail as file reads. Loading into read-only memory fails as a
// memory write, and so does a load at kHole - 1, whose three bytes reach into the hole. Variable
// index 256 is refused as a bad index.
TEST_F(DataFileLineTest, LoadFailures) {
  const std::string present = Name(".dat");
  fs::create_directories(Folder());
  WriteFile(Folder() / present, "xyz");
  struct Case {
    const char* name;
    std::unique_ptr<CCodeLine> line;
    int32_t error;
  };
  Case cases[] = {
      {"missing file", Load(Literal(kData), Name("_missing.dat")), kErrFileRead},
      {"a folder", Load(Literal(kData), "."), kErrFileRead},
      {"into read-only memory", Load(Literal(kReadOnly), present), kErrMemoryWrite},
      {"into a hole", Load(Literal(kHole - 1), present), kErrMemoryWrite},
      {"address variable out of range", Load(InVar(256), present), kErrBadVariableIndex},
  };
  // The cases hold unique_ptrs, so the loop takes a non-const reference in order to move each line
  // into a code.
  for (Case& c : cases) {
    auto code = CodeOf(std::move(c.line));
    EXPECT_FALSE(Run(*code)) << c.name;
    EXPECT_EQ(code->lastError, c.error) << c.name;
  }
}

TEST_F(DataFileLineTest, SaveFailures) {
  struct Case {
    const char* name;
    std::unique_ptr<CCodeLine> line;
    int32_t error;
  };
  // Variable 5 supplies a huge size and variable 6 supplies -1.
  engine.variables[5] = 0x7FFFFFFF;
  engine.variables[6] = -1;
  Case cases[] = {
      {"unreadable memory", Save(Literal(kHole), Literal(4), Name("_hole.dat")), kErrMemoryRead},
      {"negative size", Save(Literal(kData), Literal(-1), Name("_neg.dat")), kErrNone},
      {"huge size from a variable", Save(Literal(kData), InVar(5), Name("_huge.dat")), kErrNone},
      {"size -1 from a variable", Save(Literal(kData), InVar(6), Name("_m1.dat")), kErrNone},
      {"size variable out of range", Save(Literal(kData), InVar(-3), Name("_iv.dat")),
       kErrBadVariableIndex},
      {"address variable out of range", Save(InVar(1000), Literal(1), Name("_ia.dat")),
       kErrBadVariableIndex},
  };
  for (Case& c : cases) {
    // The Copy line sets variable 0 to 1 only if the run gets past the save.
    auto code = CodeOf(std::move(c.line), Copy(ToVar(0), Dec(1)));
    engine.variables[0] = 0;
    EXPECT_FALSE(Run(*code)) << c.name;
    EXPECT_EQ(code->lastError, c.error) << c.name;
    EXPECT_EQ(code->errorLine, 0) << c.name;
    EXPECT_EQ(engine.variables[0], 0) << c.name;
  }
  // A bad index is found before any file is made.
  EXPECT_FALSE(fs::exists(Folder() / (prefix + "_iv.dat")));
}

TEST_F(DataFileLineTest, LoadRefusesFilesTooBigToHold) {
  const std::string name = Name("_big.dat");
  fs::create_directories(Folder());
  WriteFile(Folder() / name, "");
  // One byte over 64 MiB. The load must refuse it as a file-read error.
  fs::resize_file(Folder() / name, (64u << 20) + 1);  // sparse: costs no disk
  auto code = CodeOf(Load(Literal(kData), name));
  EXPECT_FALSE(Run(*code));
  EXPECT_EQ(code->lastError, kErrFileRead);
}

// Parent references, an absolute path, a backslash form, an embedded NUL, an empty name and ".."
// must all fail to load as file reads. Saves with these names stop with no error code and leave
// the outside file unchanged.
TEST_F(DataFileLineTest, NamesThatLeaveTheSaveFolderCannotBeOpened) {
  const fs::path outside = fs::path(ProgramFolder()) / (prefix + "_outside.dat");
  created.push_back(outside);
  WriteFile(outside, "secret");
  const std::string base = outside.filename().string();
  // std::string("a\0b", 3) keeps the NUL byte; a plain literal would end the name at 'a'.
  const std::string names[] = {
      "../" + base,  "sub/../../" + base,    outside.string(),
      "..\\" + base, std::string("a\0b", 3), "",
      "..",
  };
  for (const std::string& name : names) {
    auto load = CodeOf(Load(Literal(kData), name));
    EXPECT_FALSE(Run(*load)) << name;
    EXPECT_EQ(load->lastError, kErrFileRead) << name;

    // A save that cannot open its file stops the run like an end line.
    target.Poke(kData, "XY", 2);
    auto save = CodeOf(Save(Literal(kData), Literal(2), name), Copy(ToVar(0), Dec(1)));
    engine.variables[0] = 0;
    EXPECT_FALSE(Run(*save)) << name;
    EXPECT_EQ(save->lastError, kErrNone) << name;
    EXPECT_EQ(engine.variables[0], 0) << name;
    EXPECT_EQ(Contents(outside), "secret") << name;
  }
}

// A file link inside the save folder that points outside it must not be opened for loading or
// saving.
TEST_F(DataFileLineTest, SymbolicLinksOutOfTheFolderAreNotFollowed) {
  const fs::path outside = fs::path(ProgramFolder()) / (prefix + "_outside.dat");
  created.push_back(outside);
  WriteFile(outside, "secret");
  fs::create_directories(Folder());
  const std::string link = Name("_link.dat");
  fs::create_symlink(outside, Folder() / link);

  auto load = CodeOf(Load(Literal(kData), link));
  EXPECT_FALSE(Run(*load));
  EXPECT_EQ(load->lastError, kErrFileRead);
  auto save = CodeOf(Save(Literal(kData), Literal(2), link));
  EXPECT_FALSE(Run(*save));
  EXPECT_EQ(save->lastError, kErrNone);
  EXPECT_EQ(Contents(outside), "secret");
}

// Paths through a folder link are refused as well, including forms with "./" and "//". No new file
// appears in the outside folder.
TEST_F(DataFileLineTest, FolderLinksOutOfTheFolderAreNotFollowed) {
  const fs::path outsideFolder = fs::path(ProgramFolder()) / (prefix + "_outside");
  created.push_back(outsideFolder);
  fs::create_directories(outsideFolder);
  WriteFile(outsideFolder / "a.dat", "secret");
  fs::create_directories(Folder());
  const std::string link = Name("_linked");
  fs::create_directory_symlink(outsideFolder, Folder() / link);

  for (const std::string& name : {link + "/a.dat", link + "/new.dat", "./" + link + "//a.dat"}) {
    auto load = CodeOf(Load(Literal(kData), name));
    EXPECT_FALSE(Run(*load)) << name;
    EXPECT_EQ(load->lastError, kErrFileRead) << name;
    auto save = CodeOf(Save(Literal(kData), Literal(2), name));
    EXPECT_FALSE(Run(*save)) << name;
    EXPECT_EQ(save->lastError, kErrNone) << name;
  }
  EXPECT_EQ(Contents(outsideFolder / "a.dat"), "secret");
  EXPECT_FALSE(fs::exists(outsideFolder / "new.dat"));
}

// Opening a FIFO can block until the other end is opened, so both lines must fail without waiting.
// The load reports a file-read error and the save stops with no error code.
TEST_F(DataFileLineTest, AFifoDoesNotHangTheRun) {
  fs::create_directories(Folder());
  const std::string fifo = Name("_fifo");
  ASSERT_EQ(mkfifo((Folder() / fifo).c_str(), 0600), 0);
  auto load = CodeOf(Load(Literal(kData), fifo));
  EXPECT_FALSE(Run(*load));
  EXPECT_EQ(load->lastError, kErrFileRead);
  auto save = CodeOf(Save(Literal(kData), Literal(2), fifo));
  EXPECT_FALSE(Run(*save));
  EXPECT_EQ(save->lastError, kErrNone);
}

// Subfolders of the save folder may be used, and a "./" component in the name is accepted.
TEST_F(DataFileLineTest, FilesInSubfoldersOfTheSaveFolderAreAllowed) {
  const std::string folder = Name("_dir");
  fs::create_directories(Folder() / folder);
  auto code = CodeOf(Save(Literal(kData), Literal(4), folder + "/./a.dat"),
                     Load(Literal(kData + 8), folder + "/a.dat"));
  EXPECT_TRUE(Run(*code));
  EXPECT_EQ(fs::file_size(Folder() / folder / "a.dat"), 4u);
}

}  // namespace

// A save folder of the test's own, so that replacing it with a link does not
// disturb other tests using the real one.
class SaveFolderLinkTest : public ::testing::Test {
 protected:
  // "program" starts without a save folder, and "elsewhere/a.dat" is the file a link would reach.
  void SetUp() override {
    fs::create_directories(root_ / "program");
    fs::create_directories(root_ / "elsewhere");
    std::ofstream(root_ / "elsewhere" / "a.dat", std::ios::binary) << "secret";
  }
  // The save folder path that OpenIn is given directly.
  std::string Program() const { return (root_ / "program" / "save").string(); }

  // folder_ is declared before root_, so root_ is initialized from a temporary folder that is
  // already constructed.
  CTempFolder folder_{"tavrel-save-folder"};
  const fs::path root_ = folder_.Path();
};

TEST_F(SaveFolderLinkTest, ASaveFolderThatIsALinkIsRefused) {
  // Both a relative and an absolute link are refused for reading, for writing an existing file and
  // for creating a new one. The link is removed at the end of each pass so that the next one can
  // create it again.
  for (const fs::path& target : {fs::path("../elsewhere"), root_ / "elsewhere"}) {
    fs::create_directory_symlink(target, root_ / "program" / "save");
    EXPECT_FALSE(CSaveFile::OpenIn(Program(), "a.dat", CSaveFile::Mode::Read)) << target;
    EXPECT_FALSE(CSaveFile::OpenIn(Program(), "a.dat", CSaveFile::Mode::Write)) << target;
    EXPECT_FALSE(CSaveFile::OpenIn(Program(), "new.dat", CSaveFile::Mode::Write)) << target;
    EXPECT_FALSE(fs::exists(root_ / "elsewhere" / "new.dat")) << target;
    fs::remove(root_ / "program" / "save");
  }
}

// symlink_status looks at the save entry itself, so the check proves it was made as a real folder
// and not as a link.
TEST_F(SaveFolderLinkTest, AMissingSaveFolderIsCreatedAsAFolder) {
  auto file = CSaveFile::OpenIn(Program(), "new.dat", CSaveFile::Mode::Write);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->WriteAll("ok", 2));
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(root_ / "program" / "save")));
  EXPECT_EQ(fs::file_size(root_ / "program" / "save" / "new.dat"), 2u);
}
