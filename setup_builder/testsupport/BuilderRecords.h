#pragma once
// Every record of a builder as one text, so a test can show that a refused
// call left them (and the document) as they were.
//
//   const std::string before = DocumentAndRecords(access);
//   EXPECT_EQ(builder.DefineUserProbe(...), code);
//   EXPECT_EQ(DocumentAndRecords(access), before);

#include <string>

class ZVornXmlBuilderTestAccess;

// Every record: the cameras, the probes with their cameras and beeper
// volumes, LEDs and cycle period, tracked and triggered serials, the
// exclusive flag, the reference, jump, temperature and turbulence records
// (each reference model with its point count and LED numbers).
std::string RecordsText(const ZVornXmlBuilderTestAccess& access);
// The document (without completion) and then RecordsText.
std::string DocumentAndRecords(ZVornXmlBuilderTestAccess& access);
