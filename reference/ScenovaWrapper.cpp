/*
 * Loads the 3D viewer control from a shared library and passes calls on to it. Create looks the
 * library up in the component table, opens it, lets its factory make the control and then asks
 * once which interface versions the control supports. The answers fill a table indexed by method
 * number, which decides whether the later methods are forwarded. Without a control the calls do
 * nothing and return false, zero or an empty vector, so callers need no check of their own.
 */
#include "reference/ScenovaWrapper.h"

#include "core/ZFileHandler.h"

namespace {

// Relative library paths are the program folder's, whatever the working
// directory is: "./x.so" and "../lib/x.so" as the settings' relative paths,
// and a bare name ("libScenova.so") as a library beside the program.
std::string LibraryPath(const std::string& library, const std::string& programFolder)
{
    // Reads the first character without a length check; Create has turned away an empty name
    // before it gets here.
    if (library[0] == '/') return library;
    const std::string path = MakeAbsolutePath(library, programFolder);
    // A bare name can come back still relative. It is then tried again with "./" in front, so
    // "libScenova.so" becomes "./libScenova.so" and resolves to the program's folder.
    if (!path.empty() && path[0] == '/') return path;
    return MakeAbsolutePath("./" + library, programFolder);
}

}  // namespace

// Can be called again to replace the control. The old one is dropped first, so after a failure the
// wrapper is empty and does not fall back to the earlier control.
bool ScenovaWrapper::Create(const std::string& tablePath, const std::string& programFolder, void* parentWidget)
{
    // The control goes before its library is closed: its code, the destructor included, lives in
    // that library and would be unmapped if the order were reversed.
    m_control.reset();
    m_support.fill(false);
    m_library.Close();
    ComponentTable table;
    if (table.Load(tablePath) != 0) return false;
    const std::string library = table.Find(kScenovaClassId);
    if (library.empty()) return false;
    if (m_library.Open(LibraryPath(library, programFolder)) != 0) return false;
    const auto factory = reinterpret_cast<ScenovaFactory>(m_library.Symbol(kScenovaFactorySymbol));
    if (factory != nullptr) m_control.reset(factory(parentWidget));
    // Covers both a library without the factory symbol and a factory that returned null. The
    // library is closed again so that a failed Create leaves nothing loaded.
    if (!m_control) {
        m_library.Close();
        return false;
    }
    InitSupportTable();
    return true;
}

// Turns three version answers into one flag per method: 1 to 16 follow version 1, 17 to 21 version
// 2, and 22 version 3. The method number is the index itself, so entry 0 stays false and the table
// needs at least 23 entries. A new method needs its range here and the upper bound in IsSupported
// raised.
void ScenovaWrapper::InitSupportTable()
{
    m_support.fill(false);
    if (!m_control) return;
    const bool version1 = m_control->SupportsVersion(1);
    const bool version2 = m_control->SupportsVersion(2);
    const bool version3 = m_control->SupportsVersion(3);
    for (int dispid = 1; dispid <= 16; ++dispid) m_support[dispid] = version1;
    for (int dispid = 17; dispid <= 21; ++dispid) m_support[dispid] = version2;
    m_support[22] = version3;
}

bool ScenovaWrapper::IsSupported(int dispid) const
{
    // The range is tested before the table is read, so a number such as 0, -1 or 23 gives false
    // and never becomes an index.
    return dispid >= 1 && dispid <= 22 && m_support[dispid];
}

// Gives null both when there is no control and when the control lacks the method, so one test at
// the call site covers the two cases.
ScenovaDispatch* ScenovaWrapper::Gated(int dispid) const
{
    return IsSupported(dispid) ? m_control.get() : nullptr;
}

// Asks the control itself each time rather than the table, so it also answers for version numbers
// the table knows nothing about.
bool ScenovaWrapper::SupportsVersion(int32_t versionNumber)
{
    return m_control && m_control->SupportsVersion(versionNumber);
}

// Methods 2 to 16 are called whatever the table says, as every control has them.
void ScenovaWrapper::SetBackgroundColour_v1(float rTop, float gTop, float bTop, float rBottom, float gBottom,
                                            float bBottom)
{
    if (m_control) m_control->SetBackgroundColour_v1(rTop, gTop, bTop, rBottom, gBottom, bBottom);
}

// An empty vector comes back when there is no control; the caller cannot tell this from a control
// that answered with nothing.
std::vector<uint8_t> ScenovaWrapper::SendChannels_v1(const std::vector<uint8_t>& encodedChannels)
{
    return m_control ? m_control->SendChannels_v1(encodedChannels) : std::vector<uint8_t>{};
}

// Without a control the three strings stay as the caller passed them.
std::vector<uint8_t> ScenovaWrapper::InitializeViewer_v1(std::string& xmlDescription,
                                                         std::string& xmlDescriptionAnnotated,
                                                         std::string& neededChannelGroups)
{
    return m_control ? m_control->InitializeViewer_v1(xmlDescription, xmlDescriptionAnnotated, neededChannelGroups)
                     : std::vector<uint8_t>{};
}

void ScenovaWrapper::SetForegroundColour_v1(double r, double g, double b)
{
    if (m_control) m_control->SetForegroundColour_v1(r, g, b);
}

void ScenovaWrapper::RemoveForegroundColour_v1()
{
    if (m_control) m_control->RemoveForegroundColour_v1();
}

void ScenovaWrapper::EnableContextMenu_v1()
{
    if (m_control) m_control->EnableContextMenu_v1();
}

void ScenovaWrapper::DisableContextMenu_v1()
{
    if (m_control) m_control->DisableContextMenu_v1();
}

void ScenovaWrapper::EnableNavigationControls_v1()
{
    if (m_control) m_control->EnableNavigationControls_v1();
}

void ScenovaWrapper::DisableNavigationControls_v1()
{
    if (m_control) m_control->DisableNavigationControls_v1();
}

// False may mean that there is no control, in which case the strings are untouched, or that the
// control itself said no.
bool ScenovaWrapper::GetCameraPosition_v1(std::string& position, std::string& orientation, std::string& nearDistance,
                                          std::string& farDistance, std::string& focalDistance,
                                          std::string& zoomfactor)
{
    return m_control &&
           m_control->GetCameraPosition_v1(position, orientation, nearDistance, farDistance, focalDistance, zoomfactor);
}

// The strings go to the control as non-const references, so a caller should not count on them
// being unchanged afterwards.
bool ScenovaWrapper::SetCameraPosition_v1(std::string& position, std::string& orientation, std::string& nearDistance,
                                          std::string& farDistance, std::string& focalDistance,
                                          std::string& zoomfactor)
{
    return m_control &&
           m_control->SetCameraPosition_v1(position, orientation, nearDistance, farDistance, focalDistance, zoomfactor);
}

int32_t ScenovaWrapper::GetMinimalWindowWidth_v1()
{
    return m_control ? m_control->GetMinimalWindowWidth_v1() : 0;
}

int32_t ScenovaWrapper::GetMinimalWindowHeight_v1()
{
    return m_control ? m_control->GetMinimalWindowHeight_v1() : 0;
}

bool ScenovaWrapper::HideNode_v1(std::string& nodeName)
{
    return m_control && m_control->HideNode_v1(nodeName);
}

bool ScenovaWrapper::UnhideNode_v1(std::string& nodeName)
{
    return m_control && m_control->UnhideNode_v1(nodeName);
}

// From here on the methods are gated by their number, and a control without the version silently
// ignores the call. A caller that has to know asks IsSupported first.
void ScenovaWrapper::EnableMouseNavigation_v2()
{
    if (ScenovaDispatch* control = Gated(17)) control->EnableMouseNavigation_v2();
}

void ScenovaWrapper::DisableMouseNavigation_v2()
{
    if (ScenovaDispatch* control = Gated(18)) control->DisableMouseNavigation_v2();
}

void ScenovaWrapper::ViewAll_v2()
{
    if (ScenovaDispatch* control = Gated(19)) control->ViewAll_v2();
}

// Number 20 falls in the version 2 range although the name has no _v2 ending; the same holds for
// 21 below.
void ScenovaWrapper::SetMeaningfulThreshold(float threshold)
{
    if (ScenovaDispatch* control = Gated(20)) control->SetMeaningfulThreshold(threshold);
}

void ScenovaWrapper::SetNominalThreshold(float threshold)
{
    if (ScenovaDispatch* control = Gated(21)) control->SetNominalThreshold(threshold);
}

// The one method that depends on version 3.
void ScenovaWrapper::SetViewportManipulationMode(uint8_t mode)
{
    if (ScenovaDispatch* control = Gated(22)) control->SetViewportManipulationMode(mode);
}

// Goes through a full Create with a null parent, so it loads the library and makes a control, and
// true means that this worked, not merely that the table has an entry. The probe lives only for
// this call, which makes the check too costly to repeat often.
bool IsScenovaRegistered(const std::string& tablePath, const std::string& programFolder)
{
    ScenovaWrapper probe;
    return probe.Create(tablePath, programFolder, nullptr);
}
