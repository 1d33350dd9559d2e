/*
 * Builds an engine and its evaluation groups and writes both as XML. The templates at the top hold
 * the shared rules: adders store through AppendClone or AppendOwned, and those for functions first
 * pass the kind check of AddOfKind. Getters with an output parameter go through GetAt. Each list
 * owns its elements, so copying an engine or a group clones them one by one. Writing walks the
 * lists in a fixed order and appends to one string handed in by the caller.
 */
#include "setup_model/ZXmlEngine.h"

#include <type_traits>

#include "core/ZErrorReport.h"
#include "setup_model/internal/XmlText.h"

namespace {

// Appends clones to what the target already holds; the copy constructors call it on lists that are
// still empty.
template <class T>
void CloneAll(const std::vector<std::unique_ptr<T>>& from, std::vector<std::unique_ptr<T>>& to)
{
    to.reserve(from.size());
    for (const auto& element : from) {
        // An element whose clone comes back null is left out and those after it move up: if the
        // second of three cannot be copied, the third gets index 1.
        if (auto copy = CloneAs(*element)) to.push_back(std::move(copy));
    }
}

// Appends a clone; the new index, or -1 for null (or an element that cannot be copied).
template <class T>
int32_t AppendClone(std::vector<std::unique_ptr<T>>& list, const T* element)
{
    if (element == nullptr) return -1;
    auto copy = CloneAs(*element);
    if (!copy) return -1;
    list.push_back(std::move(copy));
    return static_cast<int32_t>(list.size() - 1);
}

// Appends the element itself; the new index, or -1 for null.
template <class T>
int32_t AppendOwned(std::vector<std::unique_ptr<T>>& list, std::unique_ptr<T> element)
{
    if (element == nullptr) return -1;
    list.push_back(std::move(element));
    return static_cast<int32_t>(list.size() - 1);
}

// Adds a function of the list's kind, a clone of the one pointed to or the
// one handed over itself: 0 (null adds nothing), or the code for another kind.
template <class Function>
int AddOfKind(std::vector<std::unique_ptr<ZXmlFunction>>& list, Function function, int32_t kind, int code,
              const void* owner)
{
    // Has to come before GetKind, which is called through this pointer. Null counts as success and
    // raises no error.
    if (function == nullptr) return 0;
    // A function handed over as a unique_ptr is held by value here, so one of the wrong kind is
    // destroyed on return. A raw pointer stays the caller's.
    if (function->GetKind() != kind) return SetRootErrorFromMap(code, owner);
    // Only the branch for the type at hand is compiled: AppendClone takes no unique_ptr and
    // AppendOwned takes no raw pointer.
    if constexpr (std::is_pointer_v<Function>) {
        AppendClone(list, function);
    } else {
        AppendOwned(list, std::move(function));
    }
    return 0;
}

template <class T, class Out>
int GetAt(const std::vector<std::unique_ptr<T>>& list, uint32_t index, Out*& output, int code, const void* owner)
{
    // With two elements, indices 0 and 1 pass and 2 is refused. Returning before the assignment
    // below is what keeps the caller's pointer as it was.
    if (index >= list.size()) return SetRootErrorFromMap(code, owner, IndexParameters(index, list.size()));
    // The list keeps ownership, so the pointer dangles once the group or engine holding the list
    // is destroyed.
    output = list[index].get();
    return 0;
}

template <class T>
void AppendAll(std::string& out, const std::vector<std::unique_ptr<T>>& list)
{
    for (const auto& element : list) element->AppendXml(out);
}

}  // namespace

// The evaluations are missing from the initialiser list because a vector of unique_ptr cannot be
// copied; the body fills it with clones.
ZXmlEvaluationGroup::ZXmlEvaluationGroup(const ZXmlEvaluationGroup& other)
    : ZXmlBuilderObject(other), m_id(other.m_id), m_label(other.m_label)
{
    CloneAll(other.m_evaluations, m_evaluations);
}

ZXmlEvaluationGroup::~ZXmlEvaluationGroup() = default;

int ZXmlEvaluationGroup::AddEvaluation(const ZXmlFunction* function)
{
    return AddOfKind(m_evaluations, function, XFK_EVALUATION, ZXMLEVALUATIONGROUP_ADDEVALUATION_NOTANEVALUATION, this);
}

int ZXmlEvaluationGroup::AddEvaluation(std::unique_ptr<ZXmlFunction> function)
{
    return AddOfKind(m_evaluations, std::move(function), XFK_EVALUATION,
                     ZXMLEVALUATIONGROUP_ADDEVALUATION_NOTANEVALUATION, this);
}

int ZXmlEvaluationGroup::GetEvaluation(uint32_t index, ZXmlFunction*& function) const
{
    return GetAt(m_evaluations, index, function, ZXMLEVALUATIONGROUP_GETEVALUATION_INDEXOUTOFRANGE, this);
}

// The vector is built anew on each call, so changing it leaves the group alone, but its pointers
// lead to the group's own functions.
std::vector<ZXmlFunction*> ZXmlEvaluationGroup::GetEvaluations() const
{
    std::vector<ZXmlFunction*> functions;
    for (const auto& function : m_evaluations) functions.push_back(function.get());
    return functions;
}

void ZXmlEvaluationGroup::AppendXml(std::string& out) const
{
    setup_text::AppendOpeningWithId(out, "EvaluationGroup", m_id);
    setup_text::AppendLabelBlock(out, m_label);
    AppendAll(out, m_evaluations);
    out += "</EvaluationGroup>\n";
}

// Each list needs its own line here. One left out would be empty in the copy, and also in the
// result of Clone, which runs this constructor.
ZXmlEngine::ZXmlEngine(const ZXmlEngine& other) : ZXmlBuilderObject(other), m_path(other.m_path)
{
    CloneAll(other.m_inputChannelGroups, m_inputChannelGroups);
    CloneAll(other.m_evaluationGroups, m_evaluationGroups);
    CloneAll(other.m_operations, m_operations);
    CloneAll(other.m_constants, m_constants);
    CloneAll(other.m_variables, m_variables);
    CloneAll(other.m_outputChannelGroups, m_outputChannelGroups);
}

ZXmlEngine::~ZXmlEngine() = default;

int32_t ZXmlEngine::AddInputChannelGroup(const ZXmlInputChannelGroup* group)
{
    return AppendClone(m_inputChannelGroups, group);
}

int32_t ZXmlEngine::AddEvaluationGroup(const ZXmlEvaluationGroup* group)
{
    return AppendClone(m_evaluationGroups, group);
}

int32_t ZXmlEngine::AddEvaluationGroup(std::unique_ptr<ZXmlEvaluationGroup> group)
{
    return AppendOwned(m_evaluationGroups, std::move(group));
}

int32_t ZXmlEngine::AddOutputChannelGroup(const ZXmlOutputChannelGroup* group)
{
    return AppendClone(m_outputChannelGroups, group);
}

int ZXmlEngine::AddOperation(const ZXmlFunction* function)
{
    return AddOfKind(m_operations, function, XFK_OPERATION, ZXMLENGINE_ADDOPERATION_FUNCTIONISNOTANOPERATION, this);
}

int ZXmlEngine::AddOperation(std::unique_ptr<ZXmlFunction> function)
{
    return AddOfKind(m_operations, std::move(function), XFK_OPERATION,
                     ZXMLENGINE_ADDOPERATION_FUNCTIONISNOTANOPERATION, this);
}

// The index from AppendClone is dropped, so a null constant shows only in the unchanged count.
void ZXmlEngine::AddConstant(const ZXmlConstant* constant)
{
    AppendClone(m_constants, constant);
}

void ZXmlEngine::AddConstant(std::unique_ptr<ZXmlConstant> constant)
{
    AppendOwned(m_constants, std::move(constant));
}

void ZXmlEngine::AddVariable(const ZXmlVariable* variable)
{
    AppendClone(m_variables, variable);
}

void ZXmlEngine::AddVariable(std::unique_ptr<ZXmlVariable> variable)
{
    AppendOwned(m_variables, std::move(variable));
}

int ZXmlEngine::GetInputChannelGroup(uint32_t index, ZXmlInputChannelGroup*& group) const
{
    return GetAt(m_inputChannelGroups, index, group, ZXMLENGINE_GETINPUTCHANNELGROUP_INDEXOUTOFRANGE, this);
}

int ZXmlEngine::GetEvaluationGroup(uint32_t index, ZXmlEvaluationGroup*& group) const
{
    return GetAt(m_evaluationGroups, index, group, ZXMLENGINE_GETEVALUATIONGROUP_INDEXOUTOFRANGE, this);
}

int ZXmlEngine::GetOperation(uint32_t index, ZXmlFunction*& function) const
{
    return GetAt(m_operations, index, function, ZXMLENGINE_GETOPERATION_INDEXOUTOFRANGE, this);
}

int ZXmlEngine::GetConstant(uint32_t index, ZXmlConstant*& constant) const
{
    return GetAt(m_constants, index, constant, ZXMLENGINE_GETCONSTANT_INDEXOUTOFRANGE, this);
}

int ZXmlEngine::GetVariable(uint32_t index, ZXmlVariable*& variable) const
{
    return GetAt(m_variables, index, variable, ZXMLENGINE_GETVARIABLE_INDEXOUTOFRANGE, this);
}

int ZXmlEngine::GetOutputChannelGroup(uint32_t index, ZXmlOutputChannelGroup*& group) const
{
    return GetAt(m_outputChannelGroups, index, group, ZXMLENGINE_GETOUTPUTCHANNELGROUP_INDEXOUTOFRANGE, this);
}

// Tests the index itself because GetAt would raise an error; with two groups, index 2 simply gives
// null.
ZXmlOutputChannelGroup* ZXmlEngine::GetOutputChannelGroup(uint32_t index) const
{
    return index < m_outputChannelGroups.size() ? m_outputChannelGroups[index].get() : nullptr;
}

// The order of these calls fixes the order in the XML, whatever order the elements were added in.
// A new list needs a line here as well as in the copy constructor.
void ZXmlEngine::AppendXml(std::string& out) const
{
    out += "<Engine>\n";
    m_path.AppendXml(out);
    AppendAll(out, m_inputChannelGroups);
    AppendAll(out, m_evaluationGroups);
    AppendAll(out, m_operations);
    AppendAll(out, m_constants);
    AppendAll(out, m_variables);
    AppendAll(out, m_outputChannelGroups);
    out += "</Engine>\n";
}
