// The seven application paths: their defaults under the program folder, their
// stored order, and what a read or write does to relative paths.

#include "app_data/VornAppFileLocations.h"

#include <gtest/gtest.h>

#include "app_data/testsupport/AppDocuments.h"
#include "core/ZErrorHandler.h"

namespace {

using app_test::ParentFolder;
using app_test::ReadRoot;
using app_test::WithoutLine;
using app_test::WriteRoot;

// Serves both as the text a write must give and as the input of a read. Its paths are absolute,
// use "/" and follow the key list's order, so reading and writing it again must change nothing.
const std::string kStoredPaths =
    "<ZArchiveXML version=\"2.0\">\n"
    "<OstrelExe>/opt/vorn/bin/Ostrel.exe</OstrelExe>\n"
    "<CameraCalibrationPath>/srv/calib</CameraCalibrationPath>\n"
    "<DynReferenceSearchPath>/opt/vorn/data/dynRef</DynReferenceSearchPath>\n"
    "<JumpFileSearchPath>/opt/vorn/data/jump</JumpFileSearchPath>\n"
    "<DovanExe>/opt/vorn/bin/Dovan.exe</DovanExe>\n"
    "<OstrelSearchPath>/opt/vorn/data</OstrelSearchPath>\n"
    "<AutoDovanVRMLTemplate>/opt/vorn/data/Oxd_%s_Template.xml</AutoDovanVRMLTemplate>\n"
    "</ZArchiveXML>\n";

TEST(VornAppFileLocations, DefaultsLieBesideTheProgramFolder)
{
    const VornAppFileLocations locations;
    // The defaults start with "..", one folder above the program's, so "..\data\dynRef" must come
    // out as this root plus "/data/dynRef".
    const std::string root = ParentFolder();
    EXPECT_EQ(locations.GetOstrelExe(), root + "/bin/Ostrel.exe");
    // Under the installation's data folder, never a fixed drive path.
    EXPECT_EQ(locations.GetCameraCalibrationPath(), root + "/data/calib");
    EXPECT_EQ(locations.GetDynReferenceSearchPath(), root + "/data/dynRef");
    EXPECT_EQ(locations.GetJumpFileSearchPath(), root + "/data/jump");
    EXPECT_EQ(locations.GetDovanExe(), root + "/bin/Dovan.exe");
    EXPECT_EQ(locations.GetOstrelSearchPath(), root + "/data");
    EXPECT_EQ(locations.GetAutoDovanVRMLTemplate(), root + "/data/Oxd_%s_Template.xml");
}

TEST(VornAppFileLocations, WritesAbsolutePathsInStoredOrder)
{
    VornAppFileLocations locations;
    locations.SetOstrelExe("/opt/vorn/bin/Ostrel.exe");
    // Comes back as "/srv/calib" in the expected text, which shows that a write turns the
    // separators too.
    locations.SetCameraCalibrationPath("\\srv\\calib");   // a Windows-style separator
    locations.SetDynReferenceSearchPath("/opt/vorn/data/dynRef");
    locations.SetJumpFileSearchPath("/opt/vorn/data/jump");
    locations.SetDovanExe("/opt/vorn/bin/Dovan.exe");
    locations.SetOstrelSearchPath("/opt/vorn/data");
    locations.SetAutoDovanVRMLTemplate("/opt/vorn/data/Oxd_%s_Template.xml");
    // Starts at a value that is not success, so the check for 0 below cannot pass on an untouched
    // variable.
    int status = -1;
    EXPECT_EQ(WriteRoot(locations, &status), kStoredPaths);
    EXPECT_EQ(status, 0);

    // The way back: a second object filled from the text must write the same text again.
    VornAppFileLocations read;
    EXPECT_EQ(ReadRoot(kStoredPaths, read), 0);
    EXPECT_EQ(WriteRoot(read), kStoredPaths);
}

TEST(VornAppFileLocations, ResolvesRelativePathsOnlyAtReadWriteOrRequest)
{
    VornAppFileLocations locations;
    locations.SetOstrelSearchPath("../data");
    // The setter leaves the path relative; nothing has resolved it so far.
    EXPECT_EQ(locations.GetOstrelSearchPath(), "../data");

    // Writing changes the object as well as the document: the getter below gives the absolute path
    // without a further call.
    const std::string document = WriteRoot(locations);
    const std::string root = ParentFolder();
    EXPECT_NE(document.find("<OstrelSearchPath>" + root + "/data</OstrelSearchPath>"), std::string::npos);
    EXPECT_EQ(locations.GetOstrelSearchPath(), root + "/data");

    locations.SetJumpFileSearchPath("..\\data\\jump2");
    // The direct request, with no archive involved, resolves in the same way.
    locations.MakePathsAbsolute();
    EXPECT_EQ(locations.GetJumpFileSearchPath(), root + "/data/jump2");

    // A file holding relative paths is resolved as it is read.
    const std::string relative = "<ZArchiveXML version=\"2.0\">\n<OstrelExe>..\\bin\\Ostrel.exe</OstrelExe>\n"
                                 "<CameraCalibrationPath>./calib</CameraCalibrationPath>\n"
                                 "<DynReferenceSearchPath>d</DynReferenceSearchPath>\n"
                                 "<JumpFileSearchPath>j</JumpFileSearchPath>\n<DovanExe>v</DovanExe>\n"
                                 "<OstrelSearchPath>o</OstrelSearchPath>\n"
                                 "<AutoDovanVRMLTemplate>t</AutoDovanVRMLTemplate>\n</ZArchiveXML>\n";
    VornAppFileLocations read;
    EXPECT_EQ(ReadRoot(relative, read), 0);
    EXPECT_EQ(read.GetOstrelExe(), root + "/bin/Ostrel.exe");
    // A single dot stays in the program's folder, while the ".." of the path before it leads to
    // the parent.
    EXPECT_EQ(read.GetCameraCalibrationPath(), app_test::ProgramFolder() + "/calib");
}

TEST(VornAppFileLocations, MissingPathFailsAndKeepsItsPreviousValue)
{
    VornAppFileLocations locations;
    // This default is already absolute, so the resolving that follows the failed read leaves it
    // equal.
    const std::string before = locations.GetJumpFileSearchPath();
    // The returned code is the class's own; the cause, the missing element, stays behind it as the
    // root error in the thread's handler.
    EXPECT_EQ(ReadRoot(WithoutLine(kStoredPaths, "JumpFileSearchPath"), locations), VORNAPPFILELOCATIONS_READOBJECT);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 1113);   // the archive's missing element, root
    EXPECT_EQ(locations.GetJumpFileSearchPath(), before);
    // One path stored before the gap and one after it: both hold the document's values, so the
    // read did not stop at the missing element.
    EXPECT_EQ(locations.GetOstrelExe(), "/opt/vorn/bin/Ostrel.exe");
    EXPECT_EQ(locations.GetAutoDovanVRMLTemplate(), "/opt/vorn/data/Oxd_%s_Template.xml");
}

}  // namespace
