#include "archive/internal/ValueErrorTexts.h"

void AddValueErrorTexts() { ZErrorMap::GetInstance().AddEntries(MatrixTextErrorTexts()); }
