// SPDX-License-Identifier: GPL-3.0-or-later
// The working copy of the code edit dialog: line operations, the clipboard
// and binding jumps to labels when the code is confirmed.
#include "editor/code_edit_model.h"

#include <gtest/gtest.h>

#include "tests/editor/editor_lines.h"

namespace {

using namespace editor_lines;
using Rows = std::vector<int>;
using Texts_ = std::vector<std::string>;

// The fixture keeps one clipboard that every model in a test shares, the code a model is built
// over, and the list that Accept writes into. The model sits in an optional so each test can
// emplace it once its source is ready.
class CodeEditModelTest : public ::testing::Test {
 protected:
  // A model over a code of the lines named a, b, c, d.
  CCodeEditModel& Abcd() {
    // The indents 0, 1, 2 and 3 let the indent tests tell rows apart by indent alone.
    source = NamedCode("abcd", Message("a"), Message("b", 1), Message("c", 2), Message("d", 3));
    model.emplace(source.get(), clipboard);
    return *model;
  }
  Texts_ Lines() const { return Texts(model->Code()); }

  CCode clipboard;
  std::unique_ptr<CCode> source;
  std::optional<CCodeEditModel> model;
  std::vector<std::unique_ptr<CCode>> codes;
};

// The working copy holds its own line objects, which the final check proves by comparing
// addresses.
TEST_F(CodeEditModelTest, WorkingCopyIsNeverEnabledAndKeepsTheLastError) {
  source = NamedCode("old", Message("a"));
  source->enabled = 1;
  source->lastError = 3;
  source->errorLine = 0;
  CCodeEditModel copy(source.get(), clipboard);
  EXPECT_EQ(copy.Code().enabled, 0);
  EXPECT_EQ(copy.Code().lastError, 3);
  EXPECT_EQ(copy.Code().name, "old");
  EXPECT_NE(&copy.Line(0), source->lines[0].get());
}

TEST_F(CodeEditModelTest, NewLineTakesTheIndentOfTheFirstSelectedOrTheLastLine) {
  CCode none;
  CCodeEditModel empty(&none, clipboard);
  EXPECT_EQ(empty.IndentForNewLine({}), 0);
  Abcd();
  // With nothing selected, the indent comes from the last line (d, indent 3). With {1, 2}
  // selected, it comes from row 1 (b, indent 1).
  EXPECT_EQ(model->IndentForNewLine({}), 3);
  EXPECT_EQ(model->IndentForNewLine({1, 2}), 1);
  // InsertLine returns the new line's row. With no selection it appends at 4. With {1, 2} it
  // inserts in front of row 1 and returns 1.
  EXPECT_EQ(model->InsertLine(Message("x"), {}), 4);
  EXPECT_EQ(model->InsertLine(Message("y"), {1, 2}), 1);
  EXPECT_EQ(Lines(), (Texts_{"a", "y", "b", "c", "d", "x"}));
}

TEST_F(CodeEditModelTest, CopyWithNothingSelectedKeepsTheClipboard) {
  Abcd();
  ASSERT_TRUE(model->Copy({1, 3}));
  // Copy returns false on an empty selection and leaves the clipboard holding b and d.
  EXPECT_FALSE(model->Copy({}));
  EXPECT_EQ(Texts(clipboard), (Texts_{"b", "d"}));
  // Pasting twice gives fresh clones each time, in front of the first selected row.
  EXPECT_EQ(model->Paste({2, 3}), 2);
  // The first paste grows the code to 6 lines, so pasting with nothing selected appends at row 6
  // and leaves 8 lines.
  EXPECT_EQ(model->Paste({}), 6);
  EXPECT_EQ(Lines(), (Texts_{"a", "b", "b", "d", "c", "d", "b", "d"}));
  EXPECT_NE(&model->Line(2), &model->Line(6));
  EXPECT_EQ(clipboard.lines.size(), 2u);
}

TEST_F(CodeEditModelTest, PasteOfAnEmptyClipboardSelectsTheLastRowOrNothing) {
  Abcd();
  // An empty clipboard inserts nothing. The result is the last row, 3, or kNoRow when the code has
  // no lines.
  EXPECT_EQ(model->Paste({}), 3);
  CCode none;
  CCodeEditModel empty(&none, clipboard);
  EXPECT_EQ(empty.Paste({}), kNoRow);
}

TEST_F(CodeEditModelTest, CutAndDeleteSelectTheRowAtTheFirstRemovedPlace) {
  Abcd();
  // After b and c are cut, the returned row 1 now holds d.
  EXPECT_EQ(model->Cut({1, 2}), 1);
  EXPECT_EQ(Lines(), (Texts_{"a", "d"}));
  EXPECT_EQ(Texts(clipboard), (Texts_{"b", "c"}));
  // Deleting with nothing selected removes nothing and selects no row.
  EXPECT_EQ(model->Delete({}), kNoRow);
  EXPECT_EQ(model->Delete({1}), 0);  // past the end: the new last row
  // Deleting the only line leaves no row to select.
  EXPECT_EQ(model->Delete({0}), kNoRow);
  EXPECT_EQ(model->LineCount(), 0);
}

TEST_F(CodeEditModelTest, MovesOnlyTheFirstSelectedLineAndNotPastTheEnds) {
  Abcd();
  // MoveUp uses only the first selected row. Row 0 cannot go up, so nothing moves even though row
  // 2 is selected too.
  EXPECT_EQ(model->MoveUp({0, 2}), kNoRow);
  EXPECT_EQ(model->MoveDown({3}), kNoRow);
  // b moves from row 1 to row 2, and its new row is returned.
  EXPECT_EQ(model->MoveDown({1, 2}), 2);
  EXPECT_EQ(Lines(), (Texts_{"a", "c", "b", "d"}));
  EXPECT_EQ(model->MoveUp({3}), 2);
  EXPECT_EQ(Lines(), (Texts_{"a", "c", "d", "b"}));
  EXPECT_EQ(model->MoveUp({}), kNoRow);
}

TEST_F(CodeEditModelTest, IndentStopsAt255AndUnindentAt0OnEverySelectedLine) {
  source = NamedCode("i", Message("a", 254), Message("b", 0), Message("c", 7));
  model.emplace(source.get(), clipboard);
  // Indent clamps each line at 255 (254 to 255), while b goes from 0 to 2. The first Unindent
  // gives 254, 1 and 6. Row 1 then reaches 0 and stays there.
  model->Indent({0, 1});
  model->Indent({0, 1});
  EXPECT_EQ(model->Line(0).indent, 255);
  EXPECT_EQ(model->Line(1).indent, 2);
  model->Unindent({0, 1, 2});
  model->Unindent({1});
  model->Unindent({1});
  EXPECT_EQ(model->Line(0).indent, 254);
  EXPECT_EQ(model->Line(1).indent, 0);
  EXPECT_EQ(model->Line(2).indent, 6);
  // RowText prefixes two spaces per indent level, so indent 6 gives 12 spaces.
  EXPECT_EQ(model->RowText(2).substr(0, 12), std::string(12, ' '));
}

TEST_F(CodeEditModelTest, JumpsBindToTheFirstLabelOfTheirNameBeforeOrAfter) {
  // Row 0 jumps forward to the label at row 4. Row 2 binds to the first "twice" at row 1, not the
  // one at row 3. The jump with an empty name at row 6 binds to the empty label at row 5.
  source = NamedCode("jumps", JumpToLabel("later"), Label("twice"), JumpToLabel("twice", true),
                     Label("twice"), Label("later"), Label(""), JumpToLabel(""));
  model.emplace(source.get(), clipboard);
  // A successful Accept returns an empty refusal. Index -1 appends the accepted code to codes.
  ASSERT_FALSE(model->Accept("jumps", kActivationTimer, codes, -1));
  ASSERT_EQ(codes.size(), 1u);
  const CCode& code = *codes[0];
  EXPECT_EQ(JumpAt(code, 0).target, 4);
  EXPECT_EQ(JumpAt(code, 2).target, 1);
  EXPECT_EQ(JumpAt(code, 6).target, 5);
  EXPECT_EQ(code.activation, kActivationTimer);
}

TEST_F(CodeEditModelTest, AMissingLabelIsRefusedWithItsRowAndNothingIsHandedOver) {
  // The label "Top" does not satisfy a jump to "top", so names are matched with case counted.
  source = NamedCode("jumps", Label("Top"), Message("m"), JumpToLabel("top"));
  model.emplace(source.get(), clipboard);
  auto refusal = model->Accept("jumps", kActivationManual, codes, -1);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->message, "ラベル topが見つかりません。\n行 3");
  // The message counts rows from 1 ("行 3") while the refusal's row is the 0-based 2.
  EXPECT_EQ(refusal->row, 2);
  EXPECT_TRUE(codes.empty());
  // An empty name is refused first, with no row.
  refusal = model->Accept("", kActivationManual, codes, -1);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->message, "コードの名前を付けてください");
  EXPECT_EQ(refusal->row, kNoRow);
}

TEST_F(CodeEditModelTest, AcceptAppendsANewCodeOrReplacesTheEditedOneUnchecked) {
  codes.push_back(NamedCode("first", Message("a")));
  codes.push_back(NamedCode("second", Message("b")));
  codes[1]->enabled = 1;
  codes[1]->lastError = 1;
  codes[1]->errorLine = 1;

  CCode none;
  CCodeEditModel fresh(&none, clipboard);
  // A model over an empty code appends a code with the given name and no lines.
  ASSERT_FALSE(fresh.Accept("new", kActivationManual, codes, -1));
  ASSERT_EQ(codes.size(), 3u);
  EXPECT_EQ(codes[2]->name, "new");
  EXPECT_TRUE(codes[2]->lines.empty());

  CCodeEditModel edited(codes[1].get(), clipboard);
  // Index 1 replaces codes[1] in place. The list keeps 3 entries, and enabled, lastError and
  // errorLine are reset to 0.
  ASSERT_FALSE(edited.Accept("renamed", kActivationTimer, codes, 1));
  ASSERT_EQ(codes.size(), 3u);
  EXPECT_EQ(codes[1]->name, "renamed");
  EXPECT_EQ(codes[1]->enabled, 0);
  EXPECT_EQ(codes[1]->lastError, 0);
  EXPECT_EQ(codes[1]->errorLine, 0);
  EXPECT_EQ(Texts(*codes[1]), (Texts_{"b"}));
}

}  // namespace
