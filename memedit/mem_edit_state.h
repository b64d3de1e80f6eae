// What the memory editor's windows share. For now: the copy of the target
// process handle that the main window hands over after every attach.
#pragma once

#include <memory>

class CProcessHandle;

class CMemEditState {
 public:
  // The engine owns the handle and closes it when it detaches; this copy is
  // never closed here, so calls on it fail once the engine has let go.
  void SetProcessHandle(std::shared_ptr<CProcessHandle> handle);
  const std::shared_ptr<CProcessHandle>& ProcessHandle() const { return processHandle_; }

 private:
  std::shared_ptr<CProcessHandle> processHandle_;
};
