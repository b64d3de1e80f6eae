#include "memedit/mem_edit_state.h"

#include <utility>

void CMemEditState::SetProcessHandle(std::shared_ptr<CProcessHandle> handle) {
  processHandle_ = std::move(handle);
}
