// TEMPORARY placeholders so the tree links; replaced by the interpreter.
#include "engine/code_engine.h"
#include "engine/code_line.h"

int CEndLine::Execute() { return 0; }
int CAssignLine::Execute() { return 0; }
int CLabelLine::Execute() { return 1; }
int CJumpLine::Execute() { return 0; }
int CSaveLine::Execute() { return 0; }
int CLoadLine::Execute() { return 0; }
int CKeyCheckLine::Execute() { return 0; }
int CMessageLine::Execute() { return 0; }
int CReturnLine::Execute() { return 0; }
int CConditionLine::Execute() { return 0; }
bool CCodeEngine::Run(CCode&) { return false; }
int CCodeEngine::JumpTo(int, bool) { return 0; }
int CCodeEngine::ReturnFromCall() { return 0; }
void CCodeEngine::GetErrorText(std::string& out, int) { out.clear(); }
