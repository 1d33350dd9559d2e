/*
 * Checks the text of condition leaves and combinations, the refusal of bad ranges and missing
 * operands, and the ownership of operands. Operands are mostly locals passed by address; the
 * combination keeps clones, so its text must not depend on those locals afterwards. Refusals are
 * checked in three places: the returned code, the code in the thread's error handler and the
 * unchanged state of the object.
 */
#include "setup_model/ZXmlCondition.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"

namespace {

TEST(ZXmlCondition, WritesLeaves)
{
    // Doubles are written with six decimals, so 0.5 gains trailing zeros.
    EXPECT_EQ(ZXmlConstCondition(0.5).WriteXml(), "<Const value=\"0.500000\"/>\n");
    EXPECT_EQ(ZXmlConstCondition(-3).WriteXml(), "<Const value=\"-3\"/>\n");
    // 4294967295 goes through the cast to int32_t and comes out as -1.
    EXPECT_EQ(ZXmlConstCondition(std::numeric_limits<uint32_t>::max()).GetValue(), "-1");
    EXPECT_EQ(ZXmlConstCondition(1e30).GetValue(), "1000000000000000019884624838656.000000");   // whole, never cut
    EXPECT_EQ(ZXmlValueCondition(1).WriteXml(), "<Value index=\"1\"/>\n");
    EXPECT_EQ(ZXmlQualityCondition(0).WriteXml(), "<Quality index=\"0\"/>\n");
    EXPECT_EQ(ZXmlStatusCondition(2).WriteXml(), "<Status index=\"2\"/>\n");
    EXPECT_EQ(ZXmlTimestampCondition(3, 1000).WriteXml(), "<Timestamp index=\"3\" modulus=\"1000\"/>\n");
    EXPECT_EQ(ZXmlMaxCondition(1, 4).WriteXml(), "<Max from=\"1\" to=\"4\"/>\n");
    EXPECT_EQ(ZXmlPositionCondition(XPT_NONE, 1).WriteXml(), "");
    // The base class refuses to clone even with a valid kind; the derived classes supply the
    // working Clone.
    EXPECT_EQ(ZXmlPositionCondition(XPT_VALUE, 1).Clone(), nullptr);

    ZXmlConstCondition text(1);
    text.SetValue(std::string("a\"b"));
    EXPECT_EQ(text.WriteXml(), "<Const value=\"a&quot;b\"/>\n");
}

TEST(ZXmlCondition, RangeKeepsFromNotAboveTo)
{
    // The constructor cannot return a code, so it turns the reversed pair into 0 and 0, while
    // SetIndices below refuses the same pair.
    ZXmlMinCondition range(5, 2);
    EXPECT_EQ(range.WriteXml(), "<Min from=\"0\" to=\"0\"/>\n");
    EXPECT_EQ(range.SetIndices(5, 2), 1121000);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 1121000);
    // Both start at 9 so that the zeros checked below can only come from GetIndices.
    uint32_t from = 9, to = 9;
    range.GetIndices(from, to);
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 0u);
    // Equal ends are a valid range of one index.
    EXPECT_EQ(range.SetIndices(3, 3), 0);
    EXPECT_EQ(range.WriteXml(), "<Min from=\"3\" to=\"3\"/>\n");
}

TEST(ZXmlCondition, CombinationsNestFirstOperandFirst)
{
    const ZXmlStatusCondition status(2);
    const ZXmlConstCondition ninety(90);
    const ZXmlEqualCondition equal(&status, &ninety);
    EXPECT_EQ(equal.WriteXml(), "<Equal>\n<Status index=\"2\"/>\n<Const value=\"90\"/>\n</Equal>\n");

    const ZXmlValueCondition value(0);
    const ZXmlConstCondition limit(1.5);
    const ZXmlGreaterCondition greater(&value, &limit);
    // Operands may be combinations themselves; each nested one writes its complete element inside
    // the outer one.
    const ZXmlOrCondition either(&equal, &greater);
    EXPECT_EQ(either.WriteXml(), "<Or>\n<Equal>\n<Status index=\"2\"/>\n<Const value=\"90\"/>\n</Equal>\n"
                                 "<Greater>\n<Value index=\"0\"/>\n<Const value=\"1.500000\"/>\n</Greater>\n</Or>\n");
}

TEST(ZXmlCondition, CombinationTakesItsOwnOperandsAgain)
{
    // Before, the old operands were freed before the new ones were cloned:
    // handing a combination its own operands read freed memory.
    const ZXmlStatusCondition status(2);
    const ZXmlConstCondition ninety(90);
    ZXmlAndCondition both(&status, &ninety);
    const std::string text = both.WriteXml();
    ZXmlConditionExpression* first = nullptr;
    ZXmlConditionExpression* second = nullptr;
    both.GetOperands(first, second);
    // Both arguments point at objects the combination owns and is about to replace, here in
    // swapped order.
    ASSERT_EQ(both.SetOperands(second, first), 0);
    EXPECT_EQ(both.WriteXml(), "<And>\n<Const value=\"90\"/>\n<Status index=\"2\"/>\n</And>\n");
    // The swap replaced the operands with clones and freed the old ones, so the pointers have to
    // be fetched again. The second swap then restores the original order.
    both.GetOperands(first, second);
    ASSERT_EQ(both.SetOperands(second, first), 0);
    EXPECT_EQ(both.WriteXml(), text);
}

TEST(ZXmlCondition, CombinationRefusesANullOperand)
{
    const ZXmlStatusCondition status(2);
    const ZXmlConstCondition ninety(90);
    ZXmlSumCondition sum(&status, &ninety);
    const std::string text = sum.WriteXml();
    EXPECT_EQ(sum.SetOperands(nullptr, &ninety), 1121001);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 1121001);
    EXPECT_EQ(sum.WriteXml(), text);

    // One valid operand is not kept on its own: the constructor stores neither, and the text is
    // empty.
    const ZXmlGreaterCondition half(&status, nullptr);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 1121001);
    EXPECT_EQ(half.WriteXml(), "");
}

TEST(ZXmlCondition, CloneOutlivesItsSource)
{
    const ZXmlStatusCondition status(2);
    const ZXmlConstCondition ninety(90);
    auto inner = std::make_unique<ZXmlEqualCondition>(&status, &ninety);
    // The same object serves as both operands; the combination clones it twice and so owns two
    // separate subtrees.
    auto outer = std::make_unique<ZXmlOrCondition>(inner.get(), inner.get());
    const std::string text = outer->WriteXml();
    std::unique_ptr<ZXmlBuilderObject> copy = outer->Clone();
    // Both sources are destroyed before the copy is written, so a copy that shared any node with
    // them would fail here.
    outer.reset();
    inner.reset();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->WriteXml(), text);
}

}  // namespace
