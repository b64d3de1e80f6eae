// SPDX-License-Identifier: GPL-3.0-or-later
// README's practice explains the range the search dialog starts with and
// what a snapshot of a wider one meets.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/code_engine.h"
#include "process/process_services.h"
#include "search/ui/search_dlg.h"
#include "tests/support/recording_ui_services.h"

namespace {

// Reads README.md from the folder above the test sources. A file that cannot be opened gives an
// empty string, which the test then rejects instead of passing on no text.
std::string ReadMe() {
  std::ifstream file(QT_TESTCASE_SOURCEDIR "/../README.md");
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Changing the dialog's default start or end text, or the snapshot-limit abort message, breaks
// this check until README quotes the new text. The fields are quoted in backticks exactly as the
// dialog shows them.
TEST(ReadMeRangeTest, ThePracticeNamesTheRangeTheSearchStartsWithAndItsLimit) {
  const std::unique_ptr<CProcessServices> services = CreateSystemProcessServices();
  CRecordingUiServices ui;
  CCodeEngine engine(*services, ui);
  CSearchDlg search(engine);
  const std::string readMe = ReadMe();
  ASSERT_FALSE(readMe.empty());
  for (int field : {CSearchDlg::kIdStart, CSearchDlg::kIdEnd}) {
    const std::string shown =
        "`" + search.findChild<QLineEdit*>(QString::number(field))->text().toStdString() + "`";
    EXPECT_NE(readMe.find(shown), std::string::npos) << shown;
  }
  EXPECT_NE(readMe.find("「最大記憶量を超えるので、中断します。」"), std::string::npos);
}

}  // namespace
