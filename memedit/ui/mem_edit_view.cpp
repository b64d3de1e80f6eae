#include "memedit/ui/mem_edit_view.h"

#include <algorithm>
#include <array>

#include "memedit/mem_edit_state.h"
#include "memedit/ui/mem_edit_ids.h"

namespace {

constexpr std::array kViewCommands = {kIdMemEditUndo,  kIdMemEditCopy,   kIdMemEditPaste,
                                      kIdResetChanges, kIdJumpToAddress, kIdPointerJump,
                                      kIdToggleMark,   kIdPreviousMark,  kIdNextMark};

}  // namespace

CMemEditView::CMemEditView(CMemEditState& state, QWidget* parent)
    : QWidget(parent), state_(state) {}

CMemEditView::~CMemEditView() = default;

void CMemEditView::SetFrame(CMemEditFrameLink* frame) {
  frame_ = frame;
}

void CMemEditView::SetPanes(CMemEditPane* markList, CMemEditPane* jumpLog) {
  markList_ = markList;
  jumpLog_ = jumpLog;
}

void CMemEditView::GoTo(uint32_t address) {
  caret_ = address;
  update();
}

void CMemEditView::Reread() {
  update();
}

void CMemEditView::ResetChanges() {
  update();
}

uint32_t CMemEditView::CaretAddress() const {
  return caret_;
}

void CMemEditView::OnMemEditRefresh() {
  update();
}

bool CMemEditView::OnCommand(int commandId) {
  if (!HandlesCommand(commandId)) return false;
  if (commandId == kIdResetChanges) ResetChanges();
  return true;
}

bool CMemEditView::HandlesCommand(int commandId) const {
  return std::find(kViewCommands.begin(), kViewCommands.end(), commandId) != kViewCommands.end();
}

bool CMemEditView::IsCommandEnabled(int /*commandId*/) const {
  return true;
}
