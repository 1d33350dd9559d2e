/*
 * Checks engines and evaluation groups through their public calls: the XML they write, the kinds
 * of function they accept and how their getters treat bad indices. Much of the expected text is
 * put together from the elements' own WriteXml, so those checks pin order and framing rather than
 * the form of each element. Elements are added by pointer, which stores clones and lets one object
 * be added several times. Error codes are read back from the thread's error handler after the call
 * that raised them.
 */
#include "setup_model/ZXmlEngine.h"

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "setup_model/ZXmlFunctionCatalogue.h"

namespace {

// Path 0 is written as unbuffered and 1 as buffered; empty lists leave no element behind.
TEST(ZXmlEngine, EmptyEngineWritesThreeLines)
{
    EXPECT_EQ(ZXmlEngine(0).WriteXml(), "<Engine>\n<Path>unbuffered</Path>\n</Engine>\n");
    EXPECT_EQ(ZXmlEngine(1).WriteXml(), "<Engine>\n<Path>buffered</Path>\n</Engine>\n");
}

TEST(ZXmlEngine, WritesItsListsInAFixedOrder)
{
    ZXmlEngine engine(0);
    const ZXmlVariable variable("V", "", 1, XVT_STANDARD);
    // Added first but expected after the constant in the text, so the order of adding cannot pass
    // for the order of writing.
    engine.AddVariable(&variable);
    ZXmlTransform6D transform(XFK_OPERATION, "T");
    ASSERT_EQ(engine.AddOperation(&transform), 0);
    ZXmlInputChannelGroup inputs("");
    inputs.AddChannel("Cams", 0, "Led0");
    EXPECT_EQ(engine.AddInputChannelGroup(&inputs), 0);
    ZXmlOutputChannelGroup outputs("");
    EXPECT_EQ(engine.AddOutputChannelGroup(&outputs), 0);
    // The same object gets a new index each time, 0, 1 and 2, because each call stores another
    // clone. Null gives -1 and the count stays at 3.
    EXPECT_EQ(engine.AddOutputChannelGroup(&outputs), 1);
    EXPECT_EQ(engine.AddOutputChannelGroup(&outputs), 2);
    EXPECT_EQ(engine.AddOutputChannelGroup(nullptr), -1);
    EXPECT_EQ(engine.GetNumberOfOutputChannelGroups(), 3u);
    const ZXmlValue1D ninety(90, 0, 0);
    const ZXmlConstant constant("C", "", &ninety);
    engine.AddConstant(&constant);
    ZXmlEvaluationGroup group("G", "");
    ZXmlCircularIncrement counter(XFK_EVALUATION, "Counter");
    ASSERT_EQ(group.AddEvaluation(&counter), 0);
    EXPECT_EQ(engine.AddEvaluationGroup(&group), 0);

    EXPECT_EQ(engine.WriteXml(), "<Engine>\n<Path>unbuffered</Path>\n" + inputs.WriteXml() + group.WriteXml() +
                                     transform.WriteXml() + constant.WriteXml() + variable.WriteXml() +
                                     "<OutputChannelGroup/><OutputChannelGroup/><OutputChannelGroup/></Engine>\n");

    // Declared outside the block so that it outlives the original: the last check writes the copy
    // after the original is gone, which works only if the copy owns its elements.
    std::unique_ptr<ZXmlBuilderObject> copy;
    {
        auto original = std::make_unique<ZXmlEngine>(0);
        ASSERT_EQ(original->AddOperation(&transform), 0);
        original->AddVariable(&variable);
        copy = original->Clone();
        EXPECT_EQ(copy->WriteXml(), original->WriteXml());
    }
    EXPECT_NE(copy->WriteXml().find("<Function>Transform6D</Function>"), std::string::npos);
}

TEST(ZXmlEngine, AcceptsOnlyFunctionsOfTheRightKind)
{
    ZXmlEngine engine(0);
    ZXmlCircularIncrement evaluation(XFK_EVALUATION, "E");
    EXPECT_EQ(engine.AddOperation(&evaluation), 1122502);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 1122502);
    EXPECT_EQ(engine.GetNumberOfOperations(), 0u);
    // A bare nullptr picks the raw pointer overload, since the unique_ptr one would need a
    // user-defined conversion.
    EXPECT_EQ(engine.AddOperation(nullptr), 0);
    EXPECT_EQ(engine.GetNumberOfOperations(), 0u);

    ZXmlEvaluationGroup group("G", "");
    ZXmlTransform3D operation(XFK_OPERATION, "O");
    EXPECT_EQ(group.AddEvaluation(&operation), 1122400);
    EXPECT_EQ(group.GetNumberOfEvaluations(), 0u);
    EXPECT_EQ(group.AddEvaluation(&evaluation), 0);
    EXPECT_EQ(group.WriteXml(), "<EvaluationGroup id=\"G\">\n" + evaluation.WriteXml() + "</EvaluationGroup>\n");
    // The empty label above wrote nothing; once set, the label block stands between the opening
    // tag and the evaluations.
    group.SetLabel("first");
    EXPECT_EQ(group.WriteXml(), "<EvaluationGroup id=\"G\">\n<Label>\nfirst\n</Label>\n" + evaluation.WriteXml() +
                                    "</EvaluationGroup>\n");
}

TEST(ZXmlEngine, GettersRefuseIndicesPastTheirLists)
{
    ZXmlEngine engine(0);
    ZXmlOutputChannelGroup outputs("");
    engine.AddOutputChannelGroup(&outputs);
    engine.AddOutputChannelGroup(&outputs);
    // Plants a known code, so finding 7 again after the failed lookup shows that the lookup raised
    // nothing.
    GetThreadErrorHandler()->SetRootError(7, "before");
    EXPECT_EQ(engine.GetOutputChannelGroup(5), nullptr);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 7);   // the form without output raises nothing
    EXPECT_NE(engine.GetOutputChannelGroup(1), nullptr);

    struct Case {
        const char* name;
        std::function<int()> get;
        int code;
    };
    // A marker that is compared but not dereferenced. Unlike a null start value, it would also
    // reveal a failed getter that writes null.
    ZXmlConstant* constant = reinterpret_cast<ZXmlConstant*>(0x1);
    ZXmlInputChannelGroup* input = nullptr;
    ZXmlEvaluationGroup* evaluation = nullptr;
    ZXmlFunction* operation = nullptr;
    ZXmlVariable* variable = nullptr;
    ZXmlOutputChannelGroup* output = nullptr;
    ZXmlFunction* function = nullptr;
    ZXmlEvaluationGroup group("G", "");
    // The lists asked for index 0 are empty, so 0 is already out of range. The output channel
    // groups number two, which makes 2 their first bad index.
    const std::vector<Case> cases = {
        {"Input", [&] { return engine.GetInputChannelGroup(0, input); }, 1122500},
        {"Evaluation", [&] { return engine.GetEvaluationGroup(0, evaluation); }, 1122501},
        {"Operation", [&] { return engine.GetOperation(0, operation); }, 1122503},
        {"Constant", [&] { return engine.GetConstant(0, constant); }, 1122504},
        {"Variable", [&] { return engine.GetVariable(0, variable); }, 1122505},
        {"Output", [&] { return engine.GetOutputChannelGroup(2, output); }, 1122506},
        {"GroupEvaluation", [&] { return group.GetEvaluation(0, function); }, 1122401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.get(), c.code);
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), c.code);
    }
    EXPECT_EQ(constant, reinterpret_cast<ZXmlConstant*>(0x1));   // output untouched
    // The last case asked an empty list for index 0. The reported maximum is the size minus one in
    // 32 bits, and 0 - 1 wraps to 4294967295.
    EXPECT_NE(GetThreadErrorHandler()->EncodeToString().find("($index=\"0\",$maxIndex=\"4294967295\")"),
              std::string::npos);
    ASSERT_EQ(engine.GetOutputChannelGroup(1, output), 0);
    EXPECT_EQ(output, engine.GetOutputChannelGroup(1));
}

}  // namespace
