// TEMPORARY placeholder so the tree links; replaced by the evaluator.
#include "engine/code_line.h"

int CFormulaLine::Execute() { return 0; }
