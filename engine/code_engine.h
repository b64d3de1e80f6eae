// SPDX-License-Identifier: GPL-3.0-or-later
// The single engine: the code list, the run settings stored in code files,
// the attachment to the target process, the clipboards, the interpreter and
// the memory search's snapshot and hits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/code.h"
#include "engine/run_context.h"
#include "search/search_engine.h"

class CProcessHandle;
class CProcessServices;
class CUiServices;

class CCodeEngine : public CRunContext {
 public:
  // Registers itself as the process-wide engine; services must outlive it.
  CCodeEngine(CProcessServices& processServices, CUiServices& uiServices);
  ~CCodeEngine() override;
  CCodeEngine(const CCodeEngine&) = delete;
  CCodeEngine& operator=(const CCodeEngine&) = delete;

  // Interpreter.
  bool Run(CCode& code);
  int JumpTo(int target, bool isCall) override;
  int ReturnFromCall() override;
  static void GetErrorText(std::string& out, int code);  // CP932 text

  // Attachment to the target process.
  bool Attach(uint32_t processId, const std::string& exeName);
  // Attach for a process the user chose: when the process runs but this
  // program has no right to its memory, a message says why and what to do.
  // A process that has ended meanwhile fails silently, as with Attach.
  bool AttachChosenProcess(uint32_t processId, const std::string& exeName);
  void Detach();
  bool IsTargetAlive();
  int AutoAttach();
  void CheckDedicated(bool showMessage);
  int IsTargetForeground() override;
  bool ReadMemory(TargetAddress address, void* dest, size_t length) override;
  bool WriteMemory(TargetAddress address, const void* src, size_t length) override;
  uint8_t TargetPointerWidth() override;
  uint64_t TargetWindowBase() override;
  std::optional<TargetAddress> ModuleBase(const std::string& upperName) override;
  bool AsyncKeyState(int virtualKey) override;
  // The open handle; null when detached. Others may keep a copy: it is
  // closed (and every call on it fails) when the engine detaches.
  const std::shared_ptr<CProcessHandle>& ProcessHandle() const { return process_; }

  // Code files. SaveFile may append ".cod" to path; it reports failure.
  bool SaveFile(std::string& path);
  bool LoadFile(const std::string& path);
  bool AddFile(const std::string& path);

  CProcessServices& ProcessServices() { return processServices_; }
  CUiServices& UiServices() { return uiServices_; }

  std::vector<std::unique_ptr<CCode>> codes;
  int32_t timerInterval = 1000;  // ms
  std::string dedicatedExe;      // "" = none
  std::string attachedExe;       // "" when detached
  int32_t autoAttach = 0;
  uint32_t attachedPid = 0;
  int32_t dedicatedMatch = 0;
  int32_t startDelay = 3000;  // ms
  uint32_t delayElapsed = 0;  // ms
  bool stepLimitOn = true;
  uint32_t maxSteps = 1000000;
  bool clipboardFull = false;
  CCode codeClipboard;
  CCode lineClipboard;
  bool editingNewLine = false;
  CCodeLine* editedLine = nullptr;
  std::string loadError;  // CP932 message of the last failed load
  std::string filePath;   // "" = no file
  bool runnerSuspended = false;
  // The memory search, through the attachment; its hits outlive a detach.
  CSearchEngine search;

 private:
  CProcessServices& processServices_;
  CUiServices& uiServices_;
  std::shared_ptr<CProcessHandle> process_;
  CCode* runningCode_ = nullptr;  // the code Run is executing; jumps stay inside it
};

// The process-wide engine, while one exists.
CCodeEngine& Engine();
