/*
 * Tests the class registry, creation and kind checks by class id, the observer list and its
 * notification, and copying against cloning. The unnamed namespace holds a small class family, and
 * RegisterTestClasses enters it into the process-wide registry. Tests that need those ids call it
 * first. The registry and its list of refusals outlive a single test, so the refusal test compares
 * counts taken before and after its own registrations instead of fixed totals.
 */
#include "core/ZAnyObject.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"

namespace {

// A small family standing in for the controller events and camera settings:
// 1146 at the top, 1304 below it; 85 registered below 84 although it derives
// from the root directly; 14999 at the top of the id range.
class TestEvent : public ZAnyObject {
    VORN_DECLARE_CLASS(TestEvent)
};
class TestOverloadEvent : public TestEvent {
    VORN_DECLARE_CLASS(TestOverloadEvent)
};
class TestSensorSettings : public ZAnyObject {
    VORN_DECLARE_CLASS(TestSensorSettings)
};
class TestCameraSettings : public ZAnyObject {
    VORN_DECLARE_CLASS(TestCameraSettings)
public:
    // Copies the value alone and leaves the observers and reference number of the base part as
    // they are. The static_cast checks nothing, so the source must really be a TestCameraSettings.
    void Assign(const ZAnyObject& source) override
    {
        m_value = static_cast<const TestCameraSettings&>(source).m_value;
    }
    int m_value = 0;
};
class TestHighestId : public ZAnyObject {
    VORN_DECLARE_CLASS(TestHighestId)
};
// Claims id 1146, which TestEvent already holds. It is left out of RegisterTestClasses so that the
// refusal test can offer it at a chosen moment.
class TestIntruder : public ZAnyObject {
    VORN_DECLARE_CLASS(TestIntruder)
};

}  // namespace

// Each record is a static inside ClassInfo() and is built on the first call, which asks for the
// parent's record first. The parent pointer is therefore valid whatever order the classes are
// defined or registered in.
VORN_DEFINE_CLASS(TestEvent, ZAnyObject, 1146)
VORN_DEFINE_CLASS(TestOverloadEvent, TestEvent, 1304)
VORN_DEFINE_CLASS(TestSensorSettings, ZAnyObject, 84)
VORN_DEFINE_CLASS(TestCameraSettings, TestSensorSettings, 85)
VORN_DEFINE_CLASS(TestHighestId, ZAnyObject, 14999)
VORN_DEFINE_CLASS(TestIntruder, ZAnyObject, 1146)

namespace {

void RegisterTestClasses()
{
    // The static initialiser runs once per process, so each test may call this function and still
    // works when run alone or in another order.
    static const bool registered = [] {
        RegisterClass<TestEvent>();
        RegisterClass<TestOverloadEvent>();
        RegisterClass<TestSensorSettings>();
        RegisterClass<TestCameraSettings>();
        RegisterClass<TestHighestId>();
        return true;
    }();
    (void)registered;
}

// Records the order of its updates and answers with a set value.
class RecordingObserver : public ZAnyObject {
public:
    // The log is borrowed and must outlive the observer; several observers share one log so that
    // their relative order shows. An answer other than 0 makes the observer refuse the update.
    RecordingObserver(std::vector<std::string>& log, std::string name, int answer = 0)
        : m_log(&log), m_name(std::move(name)), m_answer(answer)
    {
    }
    int Update(ZAnyObject* /*subject*/) override
    {
        m_log->push_back(m_name);
        return m_answer;
    }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
    int m_answer;
};

TEST(ZAnyObject, CreatesObjectsByRegisteredId)
{
    RegisterTestClasses();
    const auto root = ZAnyObject::CreateObject(10);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetClassName(), "ZAnyObject");
    EXPECT_EQ(root->GetClassID(), 10);
    const auto highest = ZAnyObject::CreateObject(14999);
    ASSERT_NE(highest, nullptr);
    EXPECT_STREQ(highest->GetClassName(), "TestHighestId");
    // The ids -1 and 15000 lie just outside the range, 11 lies inside it without a class, and
    // 32767 is the largest short.
    for (const int id : {-1, 15000, 11, 32767}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ZAnyObject::CreateObject(id), nullptr);
        EXPECT_EQ(ZAnyObject::IsKindOf(id, 10), 0);
    }
}

TEST(ZAnyObject, AnswersKindOfByRegisteredParents)
{
    RegisterTestClasses();
    EXPECT_EQ(ZAnyObject::IsKindOf(1304, 1146), 1);
    EXPECT_EQ(ZAnyObject::IsKindOf(1146, 1304), 0);
    EXPECT_EQ(ZAnyObject::IsKindOf(85, 84), 1);
    // The chain of 85 is 85, 84, 10, so 1146 is not met on the way up.
    EXPECT_EQ(ZAnyObject::IsKindOf(85, 1146), 0);
    EXPECT_EQ(ZAnyObject::IsKindOf(1304, 5555), 0);
    for (const int id : {10, 84, 85, 1146, 1304, 14999}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ZAnyObject::IsKindOf(id, 10), 1);
        EXPECT_EQ(ZAnyObject::IsKindOf(id, id), 1);
    }
    EXPECT_EQ(TestOverloadEvent().IsKindOf(1146), 1);
}

TEST(ZAnyObject, KeepsTheFirstClassOfAnIdAndUsesNoPosition)
{
    RegisterTestClasses();
    const int count = ZAnyObject::GetRegisteredClassCount();
    int refusedBefore = 0;
    (void)ZAnyObject::GetRefusedRegistrations(&refusedBefore);
    // Four attempts, three refusals: 1146 is taken, -5 and 15000 are out of range, and TestEvent
    // offers the record already in force.
    RegisterClass<TestIntruder>();
    RegisterClass<TestEvent>();
    ZClassRegistrar(TestIntruder::ClassInfo(), -5);
    ZClassRegistrar(TestIntruder::ClassInfo(), 15000);
    EXPECT_EQ(ZAnyObject::GetRegisteredClassCount(), count);
    EXPECT_STREQ(ZAnyObject::CreateObject(1146)->GetClassName(), "TestEvent");

    // The intruder is listed three times; TestEvent registered again is no clash.
    int refusedAfter = 0;
    const std::vector<ZClassRefusal> refused = ZAnyObject::GetRefusedRegistrations(&refusedAfter);
    ASSERT_EQ(refusedAfter, refusedBefore + 3);
    ASSERT_GE(refused.size(), 3u);
    // The newest three entries are the ones made above. This holds while the process has had no
    // more than 64 refusals, since later ones are counted but not listed.
    const ZClassRefusal* last = &refused[refused.size() - 3];
    EXPECT_EQ(last[0].classId, 1146);
    EXPECT_EQ(last[0].kept, &TestEvent::ClassInfo());
    EXPECT_EQ(last[0].refused, &TestIntruder::ClassInfo());
    EXPECT_EQ(last[1].classId, -5);
    EXPECT_EQ(last[1].kept, nullptr);
    EXPECT_EQ(last[2].classId, 15000);
    EXPECT_EQ(last[2].refused, &TestIntruder::ClassInfo());
}

TEST(ZAnyObject, AttachesTwiceAndDetachesAllEntriesOfAnObserver)
{
    std::vector<std::string> log;
    RecordingObserver a(log, "a"), b(log, "b");
    ZAnyObject subject;
    EXPECT_EQ(subject.Attach(&a), 1);
    EXPECT_EQ(subject.Attach(&b), 2);
    EXPECT_EQ(subject.Attach(&a), 3);
    EXPECT_EQ(subject.Notify(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a"}));
    // One call removes both entries of a, so the list shrinks from three to one and b remains.
    subject.Detach(&a);
    EXPECT_EQ(subject.GetObserverList().size(), 1u);
}

TEST(ZAnyObject, NotifyClearsTheFlagOrStopsAtTheFirstRefusal)
{
    // With no observers nobody can refuse, so Notify succeeds and clears the flag.
    ZAnyObject lonely;
    lonely.SetChanged(1);
    EXPECT_EQ(lonely.Notify(), 0);
    EXPECT_EQ(lonely.IsChanged(), 0);

    std::vector<std::string> log;
    RecordingObserver first(log, "first"), refusing(log, "refusing", 5), third(log, "third");
    ZAnyObject subject;
    subject.Attach(&first);
    subject.Attach(&refusing);
    subject.Attach(&third);
    subject.SetChanged(1);
    // An error already on this thread shows that Notify adds 1001 behind it and does not replace
    // it: the list reads 777:1001.
    GetThreadErrorHandler()->SetRootError(777, "earlier failure");
    EXPECT_EQ(subject.Notify(), 1001);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "refusing"}));
    EXPECT_EQ(subject.IsChanged(), 1);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "777:1001");
}

TEST(ZAnyObject, MatchesObserversByExactClassOrByKind)
{
    RegisterTestClasses();
    TestEvent event;
    TestOverloadEvent overload;
    ZAnyObject subject;
    subject.Attach(&overload);
    // The attached observer has class 1304, a kind of 1146, yet the exact match must not count it.
    EXPECT_EQ(subject.HasObserverOfClass(1146), 0);
    EXPECT_EQ(subject.HasObserverOfClass(1304), 1);
    subject.Attach(&event);
    subject.DetachAllOfClass(1146);
    EXPECT_EQ(subject.GetObserverList(), std::list<ZAnyObject*>{&overload});
    subject.Attach(&event);
    // Matching by kind removes both the event (1146) and the overload (1304), where the exact
    // match above removed the event alone.
    subject.DetachAllKindOf(1146);
    EXPECT_TRUE(subject.GetObserverList().empty());
}

TEST(ZAnyObject, CopiesAndClonesKeepObserversAndSettings)
{
    RegisterTestClasses();
    std::vector<std::string> log;
    RecordingObserver a(log, "a"), b(log, "b");
    TestCameraSettings source;
    source.Attach(&a);
    source.Attach(&b);
    source.m_value = 17;
    source.ReferenceNumber(4);
    // Zero is not stored, so the number stays 4; the same call with 0 serves below to read it.
    source.ReferenceNumber(0);
    const TestCameraSettings copy(source);
    EXPECT_EQ(const_cast<TestCameraSettings&>(copy).Notify(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(const_cast<TestCameraSettings&>(copy).ReferenceNumber(0), 4);

    const auto clone = source.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetClassID(), 85);
    EXPECT_EQ(static_cast<TestCameraSettings&>(*clone).m_value, 17);
    // Unlike the copy constructor, Clone passes on the settings without the observers.
    EXPECT_TRUE(clone->GetObserverList().empty());
}

}  // namespace
