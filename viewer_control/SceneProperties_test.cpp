/*
 * Checks how the float and colour composites forward a value and handle references. Each test
 * hangs counting targets on a composite; these write the values they receive, and their own
 * destruction, into one log. Released counts therefore show who still held a reference at each
 * step.
 */
#include "viewer_control/SceneProperties.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

struct CompositeLog {
    std::vector<float> values;
    int released = 0;
};

class CountedFloat final : public IFloatProperty {
public:
    explicit CountedFloat(CompositeLog& log) : m_log(log) {}
    void SetValue(float value) override { m_log.values.push_back(value); }

private:
    // Private, so a target can't live on the stack or be deleted directly; it goes when its last
    // reference is given back.
    ~CountedFloat() override { ++m_log.released; }
    // Must outlive the target, whose destructor still writes to it.
    CompositeLog& m_log;
};

class CountedColor final : public IColorProperty {
public:
    explicit CountedColor(CompositeLog& log) : m_log(log) {}
    // Red alone identifies the call.
    void SetColor(float red, float, float) override { m_log.values.push_back(red); }

private:
    ~CountedColor() override { ++m_log.released; }
    CompositeLog& m_log;
};

// Counts the composites it is shown.
struct CompositeCounter final : PropertyVisitor {
    void Visit(CompositionHelperBase*) override { ++visits; }
    int visits = 0;
};

TEST(CompositeFloatProperty, HandsTheValueToEveryTargetInOrderAndGivesThemBack)
{
    CompositeLog log;
    auto* composite = new CompositeFloatProperty();
    composite->Add(new CountedFloat(log));
    composite->Add(new CountedFloat(log));
    CountedColor* stranger = new CountedColor(log);
    composite->Add(stranger);   // another type: not taken
    composite->SetValue(0.5f);
    EXPECT_EQ(log.values, (std::vector<float>{0.5f, 0.5f}));
    CompositeCounter counter;
    composite->Accept(&counter);
    composite->Accept(nullptr);
    EXPECT_EQ(counter.visits, 1);
    composite->ReleaseReference();
    EXPECT_EQ(log.released, 2);
    // Add left this reference with the test, so the count goes from 2 to 3 only here.
    stranger->ReleaseReference();
    EXPECT_EQ(log.released, 3);
}

TEST(CompositeColorProperty, RemoveDropsEveryOccurrenceAndGivesBackOneReference)
{
    CompositeLog log;
    auto* composite = new CompositeColorProperty();
    auto* target = new CountedColor(log);
    target->AddReference();   // the test's own
    composite->Add(target);
    composite->Add(new CountedColor(log));
    composite->Remove(target);
    composite->SetColor(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(log.values, (std::vector<float>{1.0f}));
    EXPECT_EQ(log.released, 0);
    // Two references before Remove, one given back.
    EXPECT_EQ(target->GetReferenceCount(), 1);
    target->ReleaseReference();
    composite->ReleaseReference();
    EXPECT_EQ(log.released, 2);
}

}  // namespace
