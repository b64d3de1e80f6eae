// TEMPORARY placeholders so the tree links; replaced by the code model.
#include "engine/code_line.h"

void CCodeLine::GetText(std::string& out) const { out = Text(); }
std::unique_ptr<CCodeLine> CreateLine(unsigned) { return std::make_unique<CEndLine>(); }
std::string CEndLine::Text() const { return {}; }
std::string CAssignLine::Text() const { return {}; }
std::string CLabelLine::Text() const { return {}; }
std::string CJumpLine::Text() const { return {}; }
std::string CSaveLine::Text() const { return {}; }
std::string CLoadLine::Text() const { return {}; }
std::string CKeyCheckLine::Text() const { return {}; }
std::string CMessageLine::Text() const { return {}; }
std::string CReturnLine::Text() const { return {}; }
std::string CFormulaLine::Text() const { return {}; }
std::string CConditionLine::Text() const { return {}; }
