/*
 * Registers five tables one after another in the single error map that GetInstance returns.
 */
#include "archive/internal/ValueErrorTexts.h"

void AddValueErrorTexts()
{
    ZErrorMap& map = ZErrorMap::GetInstance();
    map.AddEntries(ValueErrorTexts());
    map.AddEntries(ValueEncodingErrorTexts());
    map.AddEntries(FifoErrorTexts());
    map.AddEntries(ChannelGroupErrorTexts());
    map.AddEntries(MatrixTextErrorTexts());
}
