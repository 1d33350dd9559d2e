/*
 * Gathers the parts of a set-up and writes them out as one XML text. Calls that add to an engine
 * name its number; GetEngine finds or makes that engine, which stores the element and gives the
 * result that is passed back. Adding a variable can also set off a debug copy, which touches three
 * places: the engine's operations, its debug channel group and the root's output devices. Writing
 * reserves room, lets the parts append themselves in a fixed order, then strips carriage returns
 * from what was appended.
 */
#include "setup_model/ZXmlInitialisation.h"

#include <algorithm>

#include "core/ZErrorReport.h"
#include "setup_model/ZXmlFileOutputDevice.h"
#include "setup_model/ZXmlFunctionCatalogue.h"
#include "setup_model/ZXmlOperand.h"
#include "setup_model/internal/XmlText.h"

namespace {

// Names the debug copy shares with the service's debug output.
constexpr char kDebugGroupLabel[] = "___DEBUG_OUTPUT___";
// One id ties three steps together: the channels of the debug group name it, the file device is
// added under it, and that device is looked up by it afterwards.
constexpr char kDebugDeviceId[] = "___DEBUG_FILEOUT___";

// Room reserved per element of the engines and the event mapping, and for
// the devices. Generous on purpose: a long set-up (hundreds of image-mode
// LEDs, most of a megabyte) then gets its room once instead of growing by
// copies of itself, and room never written stays address space without
// pages. A document that outgrows it grows as any text does.
constexpr size_t kRoomPerElement = 1024;
constexpr size_t kRoomForDevices = 64u << 10;

// The copy operation for a value type, or null for a type without one.
std::unique_ptr<ZXmlCopy> MakeCopy(uint32_t valueType, const std::string& id)
{
    // Type 1 gives Copy1D, 2 gives Copy3D and 3 gives Copy6D, so the number is not the count of
    // dimensions. Other values, 0 included, yield null, and AddDebugCopy then adds no operation.
    switch (valueType) {
    case 1: return std::make_unique<ZXmlCopy1D>(XFK_OPERATION, id);
    case 2: return std::make_unique<ZXmlCopy3D>(XFK_OPERATION, id);
    case 3: return std::make_unique<ZXmlCopy6D>(XFK_OPERATION, id);
    default: return nullptr;
    }
}

}  // namespace

ZXmlInitialisation::ZXmlInitialisation(const std::string& agentName, int32_t agentIdentity,
                                       const std::string& agentVersion, const std::string& agentSettings,
                                       int32_t debugFlags, std::string namespaceUri)
    : m_namespaceUri(std::move(namespaceUri)), m_debugFlags(static_cast<uint8_t>(debugFlags & 0xFF))
{
    ZXmlFileOutputDevice::SetAgent(agentName, agentIdentity, agentVersion, agentSettings);
}

// Copying leaves the program-wide agent description as it is, since only the other constructor
// sets it. An absent event mapping stays absent, so the copy writes no empty one. Engines and
// visualisations are cloned in their order, which is also the order they are written in.
ZXmlInitialisation::ZXmlInitialisation(const ZXmlInitialisation& other)
    : ZXmlBuilderObject(other),
      m_inputDevices(other.m_inputDevices),
      m_outputDevices(other.m_outputDevices),
      m_controlDevices(other.m_controlDevices),
      m_feedbackDevices(other.m_feedbackDevices),
      m_namespaceUri(other.m_namespaceUri),
      m_eventMapping(other.m_eventMapping ? CloneAs(*other.m_eventMapping) : nullptr),
      m_debugFlags(other.m_debugFlags)
{
    m_engines.reserve(other.m_engines.size());
    for (const auto& engine : other.m_engines) m_engines.push_back(CloneAs(*engine));
    m_visualisations.reserve(other.m_visualisations.size());
    for (const auto& visualisation : other.m_visualisations) {
        m_visualisations.push_back(std::make_unique<ZXmlVisualisation>(*visualisation));
    }
}

ZXmlInitialisation::~ZXmlInitialisation() = default;

// Engines are searched by their number, not by their place in the vector: with engine 2 used first
// and engine 0 second, engine 2 sits at index 0. The vector holds pointers, so an engine handed
// out stays where it is when later ones are appended.
ZXmlEngine* ZXmlInitialisation::GetEngine(uint32_t engineNumber)
{
    for (const auto& engine : m_engines) {
        if (engine->GetPath() == engineNumber) return engine.get();
    }
    m_engines.push_back(std::make_unique<ZXmlEngine>(engineNumber));
    return m_engines.back().get();
}

ZXmlEventMapping* ZXmlInitialisation::GetEventMapping()
{
    if (!m_eventMapping) m_eventMapping = std::make_unique<ZXmlEventMapping>();
    return m_eventMapping.get();
}

void ZXmlInitialisation::AddVisualisation(const ZXmlVisualisation* visualisation)
{
    if (visualisation != nullptr) m_visualisations.push_back(std::make_unique<ZXmlVisualisation>(*visualisation));
}

int32_t ZXmlInitialisation::AddInputChannelGroup(uint32_t engineNumber, const ZXmlInputChannelGroup* group)
{
    // GetEngine runs before the engine looks at the group, so even a null group brings an engine
    // with that number into being.
    return GetEngine(engineNumber)->AddInputChannelGroup(group);
}

int32_t ZXmlInitialisation::AddEvaluationGroup(uint32_t engineNumber, const ZXmlEvaluationGroup* group)
{
    return GetEngine(engineNumber)->AddEvaluationGroup(group);
}

int32_t ZXmlInitialisation::AddEvaluationGroup(uint32_t engineNumber, std::unique_ptr<ZXmlEvaluationGroup> group)
{
    return GetEngine(engineNumber)->AddEvaluationGroup(std::move(group));
}

int ZXmlInitialisation::AddOperation(uint32_t engineNumber, const ZXmlFunction* function)
{
    return GetEngine(engineNumber)->AddOperation(function);
}

int ZXmlInitialisation::AddOperation(uint32_t engineNumber, std::unique_ptr<ZXmlFunction> function)
{
    return GetEngine(engineNumber)->AddOperation(std::move(function));
}

void ZXmlInitialisation::AddConstant(uint32_t engineNumber, const ZXmlConstant* constant)
{
    GetEngine(engineNumber)->AddConstant(constant);
}

void ZXmlInitialisation::AddConstant(uint32_t engineNumber, std::unique_ptr<ZXmlConstant> constant)
{
    GetEngine(engineNumber)->AddConstant(std::move(constant));
}

void ZXmlInitialisation::AddVariable(uint32_t engineNumber, const ZXmlVariable* variable, uint32_t debugMask)
{
    ZXmlEngine& engine = *GetEngine(engineNumber);
    engine.AddVariable(variable);
    if (variable != nullptr) AddDebugCopy(engine, *variable, debugMask);
}

void ZXmlInitialisation::AddVariable(uint32_t engineNumber, std::unique_ptr<ZXmlVariable> variable,
                                     uint32_t debugMask)
{
    ZXmlEngine& engine = *GetEngine(engineNumber);
    const ZXmlVariable* const kept = variable.get();   // the engine's from here on
    engine.AddVariable(std::move(variable));
    if (kept != nullptr) AddDebugCopy(engine, *kept, debugMask);
}

void ZXmlInitialisation::AddDebugCopy(ZXmlEngine& engine, const ZXmlVariable& variable, uint32_t debugMask)
{
    if ((debugMask & m_debugFlags) == 0) return;

    // Best effort: the measurement runs the same whether or not the copy
    // reaches the debug file.
    const std::string copyName = "v_" + std::to_string(engine.GetNumberOfVariables());
    // Both callers add the variable first, so the count includes it: the engine's second variable
    // gives the name v_2 and the id "Copy v_2". The operation carries this id and the channel
    // below refers to it, so both must use the same text.
    const std::string copyId = "Copy " + copyName;
    const std::string variableId = variable.GetId();

    ZXmlOutputChannelGroup* debugGroup = nullptr;
    for (uint32_t i = 0; i < engine.GetNumberOfOutputChannelGroups() && debugGroup == nullptr; ++i) {
        ZXmlOutputChannelGroup* group = engine.GetOutputChannelGroup(i);
        if (group->GetLabel() == kDebugGroupLabel) debugGroup = group;
    }
    if (debugGroup == nullptr) {
        const ZXmlOutputChannelGroup fresh(kDebugGroupLabel);
        engine.AddOutputChannelGroup(&fresh);
        // The engine stored a copy of fresh, so the channel must go to that copy, now the last
        // group; added to fresh it would be lost.
        debugGroup = engine.GetOutputChannelGroup(engine.GetNumberOfOutputChannelGroups() - 1);
    }

    if (std::unique_ptr<ZXmlCopy> copy = MakeCopy(variable.GetValueType(), copyId)) {
        const ZXmlOperand from(variableId);
        copy->SetOperand(&from);
        (void)engine.AddOperation(std::move(copy));   // an operation by construction: cannot be refused
    }

    // The count is read before the channel is added, so the first channel gets number 0 and the
    // next one 1.
    debugGroup->AddChannel(kDebugDeviceId, static_cast<int32_t>(debugGroup->GetChannelCount()),
                           variableId + " Debug Output", copyId);

    // The group keeps the first device of this id: only the first debug
    // variable of a set-up creates it.
    m_outputDevices.AddDevice(ZXmlFileOutputDevice(kDebugDeviceId, "DebugOut", 2, false, 0, 50, true, 101.0f,
                                                   false, 1000));
    // The device is fetched back because the temporary above is not the object that is kept. If a
    // device of another kind already holds this id, the cast gives null and no file channel is
    // added.
    ZXmlOutputDevice* device = nullptr;
    m_outputDevices.GetDevice(kDebugDeviceId, device);
    if (auto* fileDevice = dynamic_cast<ZXmlFileOutputDevice*>(device)) {
        fileDevice->AddChannel(copyName, static_cast<int32_t>(variable.GetValueType()), 9, true, true, true, true,
                               "", "", "", "", 0, 0, 0.0);
    }
}

int32_t ZXmlInitialisation::AddOutputChannelGroup(uint32_t engineNumber, const ZXmlOutputChannelGroup* group)
{
    return GetEngine(engineNumber)->AddOutputChannelGroup(group);
}

int ZXmlInitialisation::AddOutputChannelGroup(uint32_t engineNumber, const ZXmlOutputChannelGroup* group,
                                              uint32_t desiredNumber)
{
    const int32_t number = AddOutputChannelGroup(engineNumber, group);
    // The sign is tested before the cast: the -1 for a null group would turn into 4294967295 and
    // could match a desired number of that size.
    if (number >= 0 && static_cast<uint32_t>(number) == desiredNumber) return 0;
    return SetRootErrorFromMap(ZXMLINITIALISATION_ADDOUTPUTCHANNELGROUP_GROUPNUMBERNOTAVAILABLE, this);
}

ZXmlOutputChannelGroup* ZXmlInitialisation::GetOutputChannelGroup(uint32_t engineNumber, uint32_t groupNumber)
{
    return GetEngine(engineNumber)->GetOutputChannelGroup(groupNumber);
}

void ZXmlInitialisation::AppendXml(std::string& out) const
{
    const size_t start = out.size();
    size_t elements = 0;
    for (const auto& engine : m_engines) {
        elements += engine->GetNumberOfEvaluationGroups() + engine->GetNumberOfOperations() +
                    engine->GetNumberOfConstants() + engine->GetNumberOfVariables();
    }
    if (m_eventMapping) elements += m_eventMapping->GetNumberOfEvents();
    // The reserve is for the total length, so what the buffer already holds is added. With 100
    // counted elements it asks for 65536 + 1024 * 100 = 167936 bytes on top of that.
    out.reserve(start + kRoomForDevices + kRoomPerElement * elements);
    out += "<Initialisation xmlns=\"";
    setup_text::AppendAttribute(out, m_namespaceUri);
    out += "\">\n";
    m_inputDevices.AppendXml(out);
    m_outputDevices.AppendXml(out);
    m_controlDevices.AppendXml(out);
    m_feedbackDevices.AppendXml(out);
    for (const auto& engine : m_engines) engine->AppendXml(out);
    if (m_eventMapping) m_eventMapping->AppendXml(out);
    for (const auto& visualisation : m_visualisations) visualisation->AppendXml(out);
    out += "</Initialisation>\n";
    // Texts pasted from files written on other systems may end their lines
    // with CR LF; the service expects line feeds alone.
    out.erase(std::remove(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '\r'), out.end());
}
