/*
 * Fills a given map with core's error texts, and makes the error map and the class registry ready
 * by using each once.
 */
#include "core/CoreRegistration.h"

#include "core/ZAnyObject.h"
#include "core/ZErrorMap.h"
#include "core/internal/CoreErrorTexts.h"
#include "core/internal/FileHandlerErrorTexts.h"

void AddCoreErrorTexts(ZErrorMap& map)
{
    map.AddEntries(ErrorMapErrorTexts());
    map.AddEntries(ErrorHandlerErrorTexts());
    map.AddEntries(AnyObjectErrorTexts());
    map.AddEntries(LoggerErrorTexts());
    map.AddEntries(ThreadErrorTexts());
    map.AddEntries(FileHandlerErrorTexts());
}

// Both results are discarded; only the use itself counts.
void RegisterCoreLibrary()
{
    (void)ZErrorMap::GetInstance();
    (void)ZAnyObject::IsKindOf(ZAnyObject::kClassId, ZAnyObject::kClassId);
}
