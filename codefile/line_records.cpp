// TEMPORARY placeholders so the tree links; replaced by the code file format.
#include "engine/code_engine.h"
#include "engine/code_line.h"

#define TAVREL_PLACEHOLDER_IO(C)              \
  bool C::Read(CByteReader&) { return false; } \
  void C::Write(CByteWriter&) const {}
TAVREL_PLACEHOLDER_IO(CEndLine)
TAVREL_PLACEHOLDER_IO(CAssignLine)
TAVREL_PLACEHOLDER_IO(CLabelLine)
TAVREL_PLACEHOLDER_IO(CJumpLine)
TAVREL_PLACEHOLDER_IO(CSaveLine)
TAVREL_PLACEHOLDER_IO(CLoadLine)
TAVREL_PLACEHOLDER_IO(CKeyCheckLine)
TAVREL_PLACEHOLDER_IO(CMessageLine)
TAVREL_PLACEHOLDER_IO(CReturnLine)
TAVREL_PLACEHOLDER_IO(CFormulaLine)
TAVREL_PLACEHOLDER_IO(CConditionLine)
bool CCodeEngine::SaveFile(std::string&) { return false; }
bool CCodeEngine::LoadFile(const std::string&) { return false; }
bool CCodeEngine::AddFile(const std::string&) { return false; }
