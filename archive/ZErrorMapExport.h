#pragma once
// The error-code export of core's error map, which writes an XML settings
// archive. core reaches it through ZErrorMap::WriteXml once this has
// installed it; RegisterArchiveLibrary does so.

void RegisterErrorMapExport();
