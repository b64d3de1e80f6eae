// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/code_engine.h"

#include "process/process_services.h"

namespace {
// Set by the constructor. The destructor clears it only while it still points at that engine.
CCodeEngine* theEngine = nullptr;
}

// Both accessors dereference theEngine unchecked, so an engine must exist when they are called.
// RunContext hands out the same engine through its CRunContext base.
CCodeEngine& Engine() {
  return *theEngine;
}
CRunContext& RunContext() {
  return *theEngine;
}

CCodeEngine::CCodeEngine(CProcessServices& processServices, CUiServices& uiServices)
    : search(process_, uiServices, processServices.PageSize()),
      processServices_(processServices),
      uiServices_(uiServices) {
  pageSize = processServices_.PageSize();
  // One page plus 16 bytes, all zero.
  pageBuffer.assign(pageSize + 16, 0);
  theEngine = this;
}

CCodeEngine::~CCodeEngine() {
  Detach();
  // The check keeps a newer engine registered when an older one is destroyed after it.
  if (theEngine == this) theEngine = nullptr;
}

bool CCodeEngine::ReadMemory(TargetAddress address, void* dest, size_t length) {
  // Reads and writes return false when detached instead of touching a null handle.
  return process_ && process_->Read(address, dest, length);
}

bool CCodeEngine::WriteMemory(TargetAddress address, const void* src, size_t length) {
  return process_ && process_->Write(address, src, length);
}

uint8_t CCodeEngine::TargetPointerWidth() {
  // Reports 4 when no process is attached.
  return process_ ? process_->PointerWidth() : 4;
}

uint64_t CCodeEngine::TargetWindowBase() {
  return process_ ? process_->WindowBase() : 0;
}

std::optional<TargetAddress> CCodeEngine::ModuleBase(const std::string& upperName) {
  if (!process_) return std::nullopt;
  return process_->ModuleBase(upperName);
}

bool CCodeEngine::AsyncKeyState(int virtualKey) {
  return processServices_.AsyncKeyState(virtualKey);
}
