#pragma once
// An engine: one processing unit that the controller service runs on one of
// its data paths, evaluating each cycle the data flow its six lists
// describe (input channel groups, evaluation groups, operations, constants,
// variables, output channel groups). An evaluation group is a named group of
// evaluation functions inside an engine. Adders given a pointer store clones;
// those given the element itself (a unique_ptr) keep it, which spares a
// set-up of hundreds of LEDs a copy of every element. Getters hand out the
// engine's own elements.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "setup_model/ZXmlChannelGroup.h"
#include "setup_model/ZXmlElement.h"
#include "setup_model/ZXmlFunction.h"
#include "setup_model/ZXmlPath.h"

enum : int {
    ZXMLEVALUATIONGROUP_ADDEVALUATION_NOTANEVALUATION = 1122400,
    ZXMLEVALUATIONGROUP_GETEVALUATION_INDEXOUTOFRANGE = 1122401,
    ZXMLENGINE_GETINPUTCHANNELGROUP_INDEXOUTOFRANGE = 1122500,
    ZXMLENGINE_GETEVALUATIONGROUP_INDEXOUTOFRANGE = 1122501,
    ZXMLENGINE_ADDOPERATION_FUNCTIONISNOTANOPERATION = 1122502,
    ZXMLENGINE_GETOPERATION_INDEXOUTOFRANGE = 1122503,
    ZXMLENGINE_GETCONSTANT_INDEXOUTOFRANGE = 1122504,
    ZXMLENGINE_GETVARIABLE_INDEXOUTOFRANGE = 1122505,
    ZXMLENGINE_GETOUTPUTCHANNELGROUP_INDEXOUTOFRANGE = 1122506,
};

class ZXmlEvaluationGroup : public ZXmlBuilderObject {
public:
    ZXmlEvaluationGroup(std::string id, std::string label) : m_id(std::move(id)), m_label(std::move(label)) {}
    ZXmlEvaluationGroup(const ZXmlEvaluationGroup& other);
    ZXmlEvaluationGroup& operator=(const ZXmlEvaluationGroup&) = delete;
    ~ZXmlEvaluationGroup() override;

    void SetId(const std::string& id) { m_id = id; }
    std::string GetId() const { return m_id; }
    void SetLabel(const std::string& label) { m_label = label; }
    std::string GetLabel() const { return m_label; }

    // 0 (null adds nothing), or 1122400 for a function that is not an evaluation.
    [[nodiscard]] int AddEvaluation(const ZXmlFunction* function);
    [[nodiscard]] int AddEvaluation(std::unique_ptr<ZXmlFunction> function);
    // 0 and the group's own function, or 1122401 with the output untouched.
    [[nodiscard]] int GetEvaluation(uint32_t index, ZXmlFunction*& function) const;
    uint32_t GetNumberOfEvaluations() const { return static_cast<uint32_t>(m_evaluations.size()); }
    std::vector<ZXmlFunction*> GetEvaluations() const;

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlEvaluationGroup>(*this); }

private:
    std::string m_id;
    std::string m_label;
    std::vector<std::unique_ptr<ZXmlFunction>> m_evaluations;
};

class ZXmlEngine : public ZXmlBuilderObject {
public:
    explicit ZXmlEngine(uint32_t path) : m_path(path) {}
    ZXmlEngine(const ZXmlEngine& other);
    ZXmlEngine& operator=(const ZXmlEngine&) = delete;
    ~ZXmlEngine() override;

    void SetPath(uint32_t path) { m_path.SetNumber(path); }
    uint32_t GetPath() const { return m_path.GetNumber(); }

    // The new group's index, or -1 for null.
    int32_t AddInputChannelGroup(const ZXmlInputChannelGroup* group);
    int32_t AddEvaluationGroup(const ZXmlEvaluationGroup* group);
    int32_t AddEvaluationGroup(std::unique_ptr<ZXmlEvaluationGroup> group);
    int32_t AddOutputChannelGroup(const ZXmlOutputChannelGroup* group);
    // 0 (null adds nothing), or 1122502 for a function that is not an operation.
    [[nodiscard]] int AddOperation(const ZXmlFunction* function);
    [[nodiscard]] int AddOperation(std::unique_ptr<ZXmlFunction> function);
    void AddConstant(const ZXmlConstant* constant);
    void AddConstant(std::unique_ptr<ZXmlConstant> constant);
    void AddVariable(const ZXmlVariable* variable);
    void AddVariable(std::unique_ptr<ZXmlVariable> variable);

    // 0 and the engine's own element, or the list's out-of-range code with
    // the output untouched.
    [[nodiscard]] int GetInputChannelGroup(uint32_t index, ZXmlInputChannelGroup*& group) const;
    [[nodiscard]] int GetEvaluationGroup(uint32_t index, ZXmlEvaluationGroup*& group) const;
    [[nodiscard]] int GetOperation(uint32_t index, ZXmlFunction*& function) const;
    [[nodiscard]] int GetConstant(uint32_t index, ZXmlConstant*& constant) const;
    [[nodiscard]] int GetVariable(uint32_t index, ZXmlVariable*& variable) const;
    [[nodiscard]] int GetOutputChannelGroup(uint32_t index, ZXmlOutputChannelGroup*& group) const;
    // Without error reporting: the group, or null.
    ZXmlOutputChannelGroup* GetOutputChannelGroup(uint32_t index) const;

    uint32_t GetNumberOfInputChannelGroups() const { return static_cast<uint32_t>(m_inputChannelGroups.size()); }
    uint32_t GetNumberOfEvaluationGroups() const { return static_cast<uint32_t>(m_evaluationGroups.size()); }
    uint32_t GetNumberOfOperations() const { return static_cast<uint32_t>(m_operations.size()); }
    uint32_t GetNumberOfConstants() const { return static_cast<uint32_t>(m_constants.size()); }
    uint32_t GetNumberOfVariables() const { return static_cast<uint32_t>(m_variables.size()); }
    uint32_t GetNumberOfOutputChannelGroups() const { return static_cast<uint32_t>(m_outputChannelGroups.size()); }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlEngine>(*this); }

private:
    ZXmlPath m_path;
    std::vector<std::unique_ptr<ZXmlInputChannelGroup>> m_inputChannelGroups;
    std::vector<std::unique_ptr<ZXmlEvaluationGroup>> m_evaluationGroups;
    std::vector<std::unique_ptr<ZXmlFunction>> m_operations;
    std::vector<std::unique_ptr<ZXmlConstant>> m_constants;
    std::vector<std::unique_ptr<ZXmlVariable>> m_variables;
    std::vector<std::unique_ptr<ZXmlOutputChannelGroup>> m_outputChannelGroups;
};
