// SPDX-License-Identifier: GPL-3.0-or-later
// Saving and opening code files through the engine: SaveFile, LoadFile and
// AddFile on real files in a scratch folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "codefile/code_file.h"
#include "engine/code_engine.h"
#include "platform/text_codec.h"
#include "tests/codefile/layout_bytes.h"
#include "tests/codefile/line_fields.h"
#include "tests/support/fake_process_services.h"
#include "tests/support/recording_ui_services.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Each of the lineCount message lines gets its own text, from "name 0" upwards, so CodeNamed("mine
// 1", 3) holds "mine 1 0", "mine 1 1" and "mine 1 2" and a lost or reordered line shows up.
std::unique_ptr<CCode> CodeNamed(const std::string& name, int lineCount = 1) {
  auto code = std::make_unique<CCode>();
  code->name = name;
  code->activation = kActivationTimer;
  code->enabled = 1;
  for (int i = 0; i < lineCount; ++i) {
    auto message = std::make_unique<CMessageLine>();
    message->text = name + " " + std::to_string(i);
    code->lines.push_back(std::move(message));
  }
  return code;
}

// Everything a load or add may change, to show that a failed one changed nothing.
struct EngineState {
  std::vector<uint8_t> settingsAndCodes;
  std::string filePath;
  std::vector<int32_t> variables;
  bool operator==(const EngineState&) const = default;
};

// Settings and codes are compared as the bytes WriteCodeFile makes of them, which avoids a deep
// comparison of line objects; the EXPECT_TRUE fails the test if the engine holds something the
// writer refuses.
EngineState StateOf(const CCodeEngine& e) {
  EngineState state;
  const CodeFileSettings settings{e.timerInterval, e.dedicatedExe, e.autoAttach,
                                  e.startDelay,    e.stepLimitOn,  e.maxSteps};
  EXPECT_TRUE(WriteCodeFile(settings, e.codes, state.settingsAndCodes));
  state.filePath = e.filePath;
  // Every variable is copied, so a load that clears them differs from the state before it.
  state.variables.assign(std::begin(e.variables), std::end(e.variables));
  return state;
}

std::vector<std::string> CodeNames(const CCodeEngine& e) {
  std::vector<std::string> names;
  for (const auto& code : e.codes) names.push_back(code->name);
  return names;
}

// A file holding codes named after names, with settings unlike the defaults.
std::vector<uint8_t> FileOfCodes(const std::vector<std::string>& names) {
  HeaderFields header;
  header.timerInterval = 40;
  // Flag 1 makes Header write the name; with any other flag the name would be left out of the
  // bytes.
  header.dedicatedFlag = 1;
  header.dedicatedExe = "game.exe";
  header.autoAttach = 1;
  header.startDelay = 0;
  header.stepLimitOn = 0;
  header.maxSteps = 77;
  LayoutBytes file = Header(header);
  file.I32(static_cast<int32_t>(names.size()));
  // Each code is written with activation 0, enabled, and one line: a return line of kind byte and
  // indent byte 0.
  for (const std::string& name : names) file.Append(CodeHead(name, 0, 1, 1)).U8(kReturnLine).U8(0);
  return file.bytes;
}

// Each test gets a new engine, fake process services, a recording UI and an empty scratch folder;
// the two hooks default to doing nothing.
class CodeEngineFiles : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return folder_.PathOf(name); }

  void Put(const std::string& name, const std::vector<uint8_t>& bytes) const {
    WriteFileBytes(PathOf(name), bytes);
  }
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    // Only the folder's direct entries are listed, so a file left next to the saved one shows up
    // in the set.
    for (const auto& entry : fs::directory_iterator(folder_.Path()))
      names.insert(entry.path().filename());
    return names;
  }

  // An engine with work of its own: two codes, settings and variables.
  void GiveTheEngineWork() {
    engine.codes.push_back(CodeNamed("mine 1", 3));
    engine.codes.push_back(CodeNamed("mine 2"));
    engine.timerInterval = 250;
    engine.dedicatedExe = "mine.exe";
    engine.startDelay = 10;
    engine.filePath = PathOf("mine.cod");
    // A variable that is not zero lets the tests see whether a load cleared the variables.
    engine.variables[5] = 42;
  }

  // Saving fails, reports it, and leaves the old file and the folder as they were.
  void ExpectSaveFailsKeepingTheOldFile() {
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    Put("work.cod", old);
    // The old file and the engine's work are in place before failSave_ runs, because a hook may
    // change the engine's codes, which exist only after GiveTheEngineWork.
    GiveTheEngineWork();
    const std::string filePathBefore = engine.filePath;
    failSave_();
    std::string path = PathOf("work.cod");
    // The path is passed as a modifiable string because SaveFile may rewrite it; "work.cod"
    // already ends in ".cod", so it is left as it is.
    EXPECT_FALSE(engine.SaveFile(path));
    // The hook is undone before the checks, so that reading the folder and the file is no longer
    // limited.
    restoreSave_();
    EXPECT_EQ(FileBytes(PathOf("work.cod")), old);
    // Only "work.cod" remains, so a failed save leaves no extra file behind in the folder.
    EXPECT_EQ(Entries(), std::set<std::string>{"work.cod"});
    EXPECT_EQ(engine.filePath, filePathBefore);
  }

  CFakeProcessServices processes;
  CRecordingUiServices ui;
  // Members are built in the order they are declared, so processes and ui exist before engine is
  // given them.
  CCodeEngine engine{processes, ui};
  CTempFolder folder_{"tavrel-codefile"};
  std::function<void()> failSave_ = [] {};
  std::function<void()> restoreSave_ = [] {};
};

TEST_F(CodeEngineFiles, SavesTheLayoutAndLoadsItBackExactly) {
  engine.timerInterval = 16;
  engine.dedicatedExe.clear();
  engine.autoAttach = 0;
  engine.startDelay = 2500;
  engine.stepLimitOn = true;
  engine.maxSteps = 5000;
  auto formula = std::make_unique<CFormulaLine>();
  formula->width = kWidth16;
  formula->isSigned = 1;
  // The source holds a multibyte character in the Cp932 encoding, and the tokens include both
  // 0x7FFFFFFF and INT32_MIN, so the test checks that these survive the round trip unchanged.
  formula->source = Cp932("val[1] = mem[val[2]] * -3 ; val[0] == 0x7FFFFFFF　");
  formula->tokens = {{3, 1}, {103, 2}, {1, -3},         {2, '*'},    {2, '='},
                     {2, 1}, {101, 0}, {1, 0x7FFFFFFF}, {2, 0x3D3D}, {255, -2147483647 - 1}};
  formula->indent = 2;
  auto code = std::make_unique<CCode>();
  code->name = Cp932("計算");
  // A clone goes into the engine so that formula stays behind for the comparison after the load.
  code->lines.push_back(formula->Clone());
  engine.codes.push_back(std::move(code));

  std::string path = PathOf("calc.cod");
  ASSERT_TRUE(engine.SaveFile(path));

  // Only the fields that differ from the HeaderFields defaults are set; the empty dedicated name
  // gives flag 0 and no name bytes.
  HeaderFields header;
  header.timerInterval = 16;
  header.startDelay = 2500;
  header.maxSteps = 5000;
  LayoutBytes expected = Header(header);
  expected.I32(1).Append(CodeHead(Cp932("計算"), 0, 0, 1));
  // The record holds the kind, width byte 1 for kWidth16, signed byte 1, the source and a token
  // count of 10, then each token's kind and value, and finally the indent byte 2.
  expected.U8(kFormulaLine).U8(1).U8(1).Str(formula->source).I32(10);
  for (const FormulaToken& token : formula->tokens) expected.U8(token.kind).I32(token.value);
  expected.U8(2);
  EXPECT_EQ(FileBytes(path), expected.bytes);
  EXPECT_EQ(Entries(), std::set<std::string>{"calc.cod"});
  EXPECT_EQ(engine.filePath, path);

  // Every value is disturbed before loading, so each check below proves that the load set it;
  // variables[255] shows that the load clears the variables.
  engine.codes.clear();
  engine.dedicatedExe = "other.exe";
  engine.timerInterval = 1;
  engine.filePath.clear();
  engine.variables[255] = -1;
  ASSERT_TRUE(engine.LoadFile(path));
  EXPECT_EQ(engine.dedicatedExe, "");
  EXPECT_EQ(engine.timerInterval, 16);
  EXPECT_EQ(engine.startDelay, 2500);
  EXPECT_EQ(engine.maxSteps, 5000u);
  EXPECT_EQ(engine.filePath, path);
  EXPECT_EQ(engine.variables[255], 0);
  ASSERT_EQ(engine.codes.size(), 1u);
  ASSERT_EQ(engine.codes[0]->lines.size(), 1u);
  EXPECT_TRUE(SameLine(*engine.codes[0]->lines[0], *formula));
}

// SaveFile rewrites the path it is given; ".cod" is added unless the path holds ".cod" or ".COD",
// so "a.cod.bak" stays as it is and the mixed-case "work.Cod" still gets ".cod" added.
TEST_F(CodeEngineFiles, SaveAppendsCodUnlessThePathHoldsItInEitherCase) {
  const std::pair<std::string, std::string> cases[] = {
      {"work", "work.cod"},
      {"work.COD", "work.COD"},
      {"a.cod.bak", "a.cod.bak"},
      {"work.Cod", "work.Cod.cod"},
  };
  for (const auto& [given, saved] : cases) {
    std::string path = PathOf(given);
    ASSERT_TRUE(engine.SaveFile(path)) << given;
    EXPECT_EQ(path, PathOf(saved)) << given;
    EXPECT_EQ(engine.filePath, PathOf(saved)) << given;
    EXPECT_TRUE(fs::is_regular_file(PathOf(saved))) << given;
  }
  EXPECT_EQ(Entries(),
            (std::set<std::string>{"work.cod", "work.COD", "a.cod.bak", "work.Cod.cod"}));
}

TEST_F(CodeEngineFiles, SavingOverALongerFileLeavesExactlyTheNewBytes) {
  // The old file is far longer than the new bytes, so any old tail left after the save would fail
  // the exact comparison.
  Put("work.cod", std::vector<uint8_t>(10000, 0xEE));
  std::string path = PathOf("work.cod");
  ASSERT_TRUE(engine.SaveFile(path));
  EXPECT_EQ(FileBytes(path), Header({}).I32(0).bytes);
  EXPECT_EQ(Entries(), std::set<std::string>{"work.cod"});
}

TEST_F(CodeEngineFiles, SavingThroughALinkWritesTheFileItNamesAndKeepsTheLink) {
  fs::create_directories(PathOf("synced"));
  Put("synced/work.cod", {'o', 'l', 'd'});
  // The link's target is relative and resolves inside the scratch folder.
  fs::create_symlink("synced/work.cod", PathOf("work.cod"));
  std::string path = PathOf("work.cod");
  ASSERT_TRUE(engine.SaveFile(path));
  EXPECT_EQ(fs::read_symlink(PathOf("work.cod")), "synced/work.cod");
  EXPECT_EQ(FileBytes(PathOf("synced/work.cod")), Header({}).I32(0).bytes);
  EXPECT_EQ(Entries(), (std::set<std::string>{"synced", "work.cod"}));
}

TEST_F(CodeEngineFiles, SaveOfAStringOverItsLimitFails) {
  // 64 bytes is one more than a code name may hold; codes[1] exists only once GiveTheEngineWork
  // has run, which happens before this hook.
  failSave_ = [this] { engine.codes[1]->name.assign(64, 'n'); };
  ExpectSaveFailsKeepingTheOldFile();
}

TEST_F(CodeEngineFiles, SaveIntoAFolderThatCannotBeWrittenFails) {
  // Root writes anywhere: save as an ordinary user.
  constexpr uid_t kNobody = 65534;
  // Root can write without regard to folder rights, so the test checks that the effective user can
  // switch to nobody and back, and skips the test if it cannot.
  const bool root = ::geteuid() == 0;
  if (root && ::seteuid(kNobody) != 0) GTEST_SKIP() << "cannot give up root's file rights";
  if (root) {
    ASSERT_EQ(::seteuid(0), 0);
  }
  failSave_ = [&] {
    // With no write right the save cannot create anything in the folder, while others keep read
    // and search rights, so the unprivileged user can still reach the folder and the old file.
    fs::permissions(folder_.Path(), fs::perms::owner_read | fs::perms::owner_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    if (root) {
      ASSERT_EQ(::seteuid(kNobody), 0);
    }
  };
  restoreSave_ = [&] {
    // Root is taken back first, because only the folder's owner or root may change its
    // permissions; owner_all lets the folder be written and removed again.
    if (root) {
      ASSERT_EQ(::seteuid(0), 0);
    }
    fs::permissions(folder_.Path(), fs::perms::owner_all);
  };
  ExpectSaveFailsKeepingTheOldFile();
}

TEST_F(CodeEngineFiles, SaveThatRunsOutOfSpaceFailsAndRemovesItsTemporaryFile) {
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  failSave_ = [&] {
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the test
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // 64 bytes is fewer than the file header alone takes, so the save fails partway through
    // writing.
    small.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &small);
  };
  restoreSave_ = [&] {
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
  };
  ExpectSaveFailsKeepingTheOldFile();
}

const char kTooOld[] = "データバージョンが古すぎるため読み出せません。";
const char kTooNew[] =
    "データのバージョンが新しいので、読み出せません。\n最新版のソフトをダウンロードして下さい。";

struct BadFile {
  const char* what;
  std::function<void(const std::string& path)> make;
  // The what field labels failure output, and make creates the bad entry at the given path.
  const char* message;  // UTF-8; "" = none
};

TEST_F(CodeEngineFiles, FailedLoadOrAddChangesNothing) {
  // The bytes are captured by copy, so each maker keeps its own data after the local vectors are
  // gone.
  auto put = [](std::vector<uint8_t> bytes) {
    return [bytes](const std::string& path) {
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    };
  };
  // Data version 3 is below what the reader accepts and reader version 5 is above it, which gives
  // the too-old and too-new cases.
  HeaderFields old;
  old.dataVersion = 3;
  HeaderFields newer;
  newer.readerVersion = 5;
  std::vector<uint8_t> cutInALine = FileOfCodes({"a", "b"});
  // Dropping the last byte cuts off the indent of code b's return line.
  cutInALine.pop_back();
  LayoutBytes cutInAnAssignment = Header({});
  // The assignment record stops after its width, signed and destination-kind bytes, before its
  // int32 destination.
  cutInAnAssignment.I32(1).Append(CodeHead("c", 0, 0, 1)).U8(kAssignLine).U8(2).U8(0).U8(1);
  // Only the version cases set a message; every other failure must leave loadError empty.
  const BadFile files[] = {
      {"missing", [](const std::string&) {}, ""},
      {"a folder", [](const std::string& path) { fs::create_directory(path); }, ""},
      {"a named pipe", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); }, ""},
      {"empty", put({}), ""},
      {"not a code file", put({'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), ""},
      {"cut in the last record", put(cutInALine), ""},
      {"cut in an assignment", put(cutInAnAssignment.bytes), ""},
      {"code count -1", put(Header({}).I32(-1).bytes), ""},
      {"too old", put(Header(old).I32(0).bytes), kTooOld},
      {"too new", put(Header(newer).I32(0).bytes), kTooNew},
  };
  using Operation = bool (CCodeEngine::*)(const std::string&);
  // The work is set up once, so every failed call in both passes must leave this same state.
  GiveTheEngineWork();
  int n = 0;
  // n keeps counting across both passes, so each case writes a new path; the AddFile pass starts
  // at bad10.cod.
  for (Operation operation : {&CCodeEngine::LoadFile, &CCodeEngine::AddFile}) {
    for (const BadFile& file : files) {
      const std::string path = PathOf("bad" + std::to_string(n++) + ".cod");
      file.make(path);
      const EngineState before = StateOf(engine);
      // loadError is cleared first, so that a message left by an earlier case cannot satisfy this
      // case's check.
      engine.loadError.clear();
      EXPECT_FALSE((engine.*operation)(path)) << file.what;
      EXPECT_EQ(StateOf(engine), before) << file.what;
      EXPECT_EQ(engine.loadError, Cp932(file.message)) << file.what;
    }
  }
}

TEST_F(CodeEngineFiles, LoadReplacesCodesAndSettingsAndClearsVariables) {
  GiveTheEngineWork();
  Put("other.cod", FileOfCodes({"x", "y", "z"}));
  ASSERT_TRUE(engine.LoadFile(PathOf("other.cod")));
  EXPECT_EQ(CodeNames(engine), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(engine.timerInterval, 40);
  EXPECT_EQ(engine.dedicatedExe, "game.exe");
  EXPECT_EQ(engine.autoAttach, 1);
  EXPECT_EQ(engine.startDelay, 0);
  EXPECT_FALSE(engine.stepLimitOn);
  EXPECT_EQ(engine.maxSteps, 77u);
  EXPECT_EQ(engine.filePath, PathOf("other.cod"));
  EXPECT_EQ(engine.variables[5], 0);
}

TEST_F(CodeEngineFiles, AddAppendsCodesAndLeavesTheRestAlone) {
  GiveTheEngineWork();
  const EngineState before = StateOf(engine);
  Put("other.cod", FileOfCodes({"x", "y"}));
  ASSERT_TRUE(engine.AddFile(PathOf("other.cod")));
  EXPECT_EQ(CodeNames(engine), (std::vector<std::string>{"mine 1", "mine 2", "x", "y"}));
  EXPECT_EQ(engine.codes[0]->lines.size(), 3u);
  EXPECT_EQ(engine.codes[2]->lines.size(), 1u);
  // The two added codes are dropped, so the remaining state must equal the state before the add
  // byte for byte.
  engine.codes.resize(2);
  EXPECT_EQ(StateOf(engine), before);
}

TEST_F(CodeEngineFiles, AddWithNoCurrentFileOpensTheFile) {
  GiveTheEngineWork();
  // With no current file, AddFile behaves like a load: it takes the codes and settings, sets the
  // path and clears the variables.
  engine.filePath.clear();
  Put("other.cod", FileOfCodes({"x"}));
  ASSERT_TRUE(engine.AddFile(PathOf("other.cod")));
  EXPECT_EQ(CodeNames(engine), std::vector<std::string>{"x"});
  EXPECT_EQ(engine.timerInterval, 40);
  EXPECT_EQ(engine.filePath, PathOf("other.cod"));
  EXPECT_EQ(engine.variables[5], 0);
}

// Codes that could never be saved together are not added.
TEST_F(CodeEngineFiles, AddRefusesCodesBeyondWhatOneFileHolds) {
  GiveTheEngineWork();
  while (engine.codes.size() < kMaxCodeCount - 1) engine.codes.push_back(CodeNamed("more"));
  Put("two.cod", FileOfCodes({"x", "y"}));
  EXPECT_FALSE(engine.AddFile(PathOf("two.cod")));
  // The refusal adds neither code, not even the one that would have fit.
  EXPECT_EQ(engine.codes.size(), kMaxCodeCount - 1);
  Put("one.cod", FileOfCodes({"x"}));
  EXPECT_TRUE(engine.AddFile(PathOf("one.cod")));
  EXPECT_EQ(engine.codes.back()->name, "x");

  engine.codes.resize(1);
  engine.codes[0]->lines.resize(kMaxFileLineCount);
  // resize leaves empty pointers, so each line is filled in to make the single code hold the whole
  // file's line limit.
  for (auto& line : engine.codes[0]->lines) line = std::make_unique<CEndLine>();
  EXPECT_FALSE(engine.AddFile(PathOf("one.cod")));
  EXPECT_EQ(engine.codes.size(), 1u);
}

TEST_F(CodeEngineFiles, AddOfAFileWithNoCodesAddsNothing) {
  GiveTheEngineWork();
  const EngineState before = StateOf(engine);
  Put("empty.cod", FileOfCodes({}));
  // With a current file set, adding no codes succeeds and changes nothing at all.
  ASSERT_TRUE(engine.AddFile(PathOf("empty.cod")));
  EXPECT_EQ(StateOf(engine), before);
}

}  // namespace
