#pragma once
// The trace logger's binary dump and the encipherment of its names, which
// need the XML settings archive and its cipher. core reaches them through
// ZLogger::WriteBinary, ZLogger::EncipherNames and ZLogger::DecipherNames once
// this has installed them; RegisterArchiveLibrary does so.

void RegisterLoggerBinaryDump();
