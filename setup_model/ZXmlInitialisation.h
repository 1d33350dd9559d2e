#pragma once
// The root of a measurement set-up: the one XML document this program sends
// to the controller service to say which devices, channels, computations,
// events and visualisations a measurement uses. The set-up builder fills a
// root, writes it once and throws it away; nothing reads a set-up back.
//
//   ZXmlInitialisation root("Vorn", 2600, "3.1.0.0", "", debugFlags, kSetupNamespaceUri);
//   root.GetControlDeviceGroup()->AddDevice(ZXmlPyloControlDevice("PyloCtl"));
//   root.AddVariable(0, &variable, 0x10);   // engine 0 comes into being here
//   std::string text = root.WriteXml();
//
// The root owns four device groups (input, output, control, feedback), the
// engines (made on first use of their number, written in that order), the
// event mapping (made on first request) and the visualisations. Adders given
// a pointer store copies and the caller keeps its own objects; the engine's
// adders that are handed an element (a unique_ptr) keep that element. A variable added with a debug
// category that the root's debug flags switch on is also copied, every
// cycle, into the file "DebugOut" on the service's side.
//
// Constructing a root replaces the program-wide agent description that file
// output devices write. One thread builds, writes and destroys a root.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "setup_model/ZXmlDeviceGroup.h"
#include "setup_model/ZXmlEngine.h"
#include "setup_model/ZXmlEventMapping.h"
#include "setup_model/ZXmlVisualisation.h"

enum : int {
    ZXMLINITIALISATION_GETVISUALISATION_INDEXOUTOFRANGE = 1222900,
    ZXMLINITIALISATION_ADDOUTPUTCHANNELGROUP_GROUPNUMBERNOTAVAILABLE = 1222901,
};

// The namespace of every set-up document, the maker's web host in front of
// the schema path. The one place that names the host.
inline constexpr char kSetupNamespaceUri[] = "http://www.vorn.example/acq/par/v1.0/initialisation";

class ZXmlInitialisation : public ZXmlBuilderObject {
public:
    // Only the low eight bits of debugFlags are kept.
    ZXmlInitialisation(const std::string& agentName, int32_t agentIdentity, const std::string& agentVersion,
                       const std::string& agentSettings, int32_t debugFlags, std::string namespaceUri);
    ZXmlInitialisation(const ZXmlInitialisation& other);
    ZXmlInitialisation& operator=(const ZXmlInitialisation&) = delete;
    ~ZXmlInitialisation() override;

    // The root's own groups, never null.
    ZXmlInputDeviceGroup* GetInputDeviceGroup() { return &m_inputDevices; }
    ZXmlOutputDeviceGroup* GetOutputDeviceGroup() { return &m_outputDevices; }
    ZXmlControlDeviceGroup* GetControlDeviceGroup() { return &m_controlDevices; }
    ZXmlFeedbackDeviceGroup* GetFeedbackDeviceGroup() { return &m_feedbackDevices; }

    // The engine with that number, appended first when there is none.
    ZXmlEngine* GetEngine(uint32_t engineNumber);
    uint32_t GetNumberOfEngines() const { return static_cast<uint32_t>(m_engines.size()); }
    // The event mapping, made empty on the first call; written only once made.
    ZXmlEventMapping* GetEventMapping();
    // Appends a copy; null is ignored.
    void AddVisualisation(const ZXmlVisualisation* visualisation);

    // The group's index in the engine, or -1 for null.
    int32_t AddInputChannelGroup(uint32_t engineNumber, const ZXmlInputChannelGroup* group);
    int32_t AddEvaluationGroup(uint32_t engineNumber, const ZXmlEvaluationGroup* group);
    int32_t AddEvaluationGroup(uint32_t engineNumber, std::unique_ptr<ZXmlEvaluationGroup> group);
    // 0 (null adds nothing), or the engine's 1122502 for a function that is
    // not an operation.
    [[nodiscard]] int AddOperation(uint32_t engineNumber, const ZXmlFunction* function);
    [[nodiscard]] int AddOperation(uint32_t engineNumber, std::unique_ptr<ZXmlFunction> function);
    void AddConstant(uint32_t engineNumber, const ZXmlConstant* constant);
    void AddConstant(uint32_t engineNumber, std::unique_ptr<ZXmlConstant> constant);
    // Adds the variable; when debugMask shares a bit with the debug flags, also
    // a copy operation, a debug output channel and a debug file channel.
    void AddVariable(uint32_t engineNumber, const ZXmlVariable* variable, uint32_t debugMask);
    void AddVariable(uint32_t engineNumber, std::unique_ptr<ZXmlVariable> variable, uint32_t debugMask);
    // The group's number in the engine, or -1 for null.
    int32_t AddOutputChannelGroup(uint32_t engineNumber, const ZXmlOutputChannelGroup* group);
    // 0 when the group received desiredNumber, else 1222901 (the group stays added).
    [[nodiscard]] int AddOutputChannelGroup(uint32_t engineNumber, const ZXmlOutputChannelGroup* group,
                                            uint32_t desiredNumber);
    // The engine's group with that number (owned by the engine), or null.
    ZXmlOutputChannelGroup* GetOutputChannelGroup(uint32_t engineNumber, uint32_t groupNumber);

    // The whole document: device groups, engines, event mapping,
    // visualisations. Carriage returns are dropped from all of it, pasted
    // texts included, so every line ends with a line feed alone.
    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlInitialisation>(*this); }

private:
    // The debug copy of a variable of the engine, when debugMask asks for it.
    void AddDebugCopy(ZXmlEngine& engine, const ZXmlVariable& variable, uint32_t debugMask);

    ZXmlInputDeviceGroup m_inputDevices;
    ZXmlOutputDeviceGroup m_outputDevices;
    ZXmlControlDeviceGroup m_controlDevices;
    ZXmlFeedbackDeviceGroup m_feedbackDevices;
    std::string m_namespaceUri;
    std::vector<std::unique_ptr<ZXmlEngine>> m_engines;
    std::unique_ptr<ZXmlEventMapping> m_eventMapping;
    std::vector<std::unique_ptr<ZXmlVisualisation>> m_visualisations;
    uint8_t m_debugFlags;
};
