#pragma once
// The root of every persistent settings class, wire message and controller
// event, and the process-wide class registry that creates an object from its
// class id alone (the XML archive and the network receiver do so).
//
// A class gets its identity from two macros and is entered into the registry
// by its library's registration function (see core/ZErrorMap.h), which
// survives static linking where a static registration object would not:
//
//   class ZMessageEmpty : public ZMessage {              // ZMessageEmpty.h
//       VORN_DECLARE_CLASS(ZMessageEmpty)
//   public: ...
//   };
//   VORN_DEFINE_CLASS(ZMessageEmpty, ZMessage, 151)      // ZMessageEmpty.cpp; ZMessage: registered parent
//   RegisterClass<ZMessageEmpty>();                      // in RegisterNetLibrary()
//
// The registry holds class ids 0 to 14999 and at most 600 classes; the first
// registration of an id stays in force. ZAnyObject (10) is registered from the
// first use. Registration and lookups may run on any thread.
//
// Observers: an object keeps a list of observers that it does not own; the
// same observer may stand in it more than once. The list and the changed flag
// carry no lock; an object shared between threads is guarded by its owner.

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class ZAnyObject;
class ZArchive;

// The record of one registered class; one static record per class, never freed.
struct ZClassInfo {
    using Factory = std::unique_ptr<ZAnyObject> (*)();

    ZClassInfo(const char* className, const ZClassInfo* parent, Factory create, const ZClassInfo* root,
               short classId)
        : m_className(className), m_classId(classId), m_create(create), m_parent(parent), m_root(root)
    {
    }

    // 1 when this class or a registered ancestor has that id, else 0.
    int IsKindOf(int baseClassId) const;
    // A new default-constructed object of the class; null without a factory.
    std::unique_ptr<ZAnyObject> CreateObject() const;

    const char* m_className;     // the type name the XML archive writes
    short m_classId;
    Factory m_create;            // a new default-constructed object of the class
    const ZClassInfo* m_parent;  // the nearest registered base; null for ZAnyObject
    const ZClassInfo* m_root;    // ZAnyObject's record; null in its own
};

// A registration that the registry refused: an id already taken by another
// class (kept is that class), an id outside 0..14999 or a full registry
// (kept is null).
struct ZClassRefusal {
    int classId;
    const ZClassInfo* kept;
    const ZClassInfo* refused;
};

// Enters a record into the registry under the id. An id outside 0..14999, an
// id already taken by another class, or a full registry leaves the registry as
// it was and is kept in the list of refused registrations; the same record
// registered again changes nothing.
class ZClassRegistrar {
public:
    ZClassRegistrar(const ZClassInfo& info, int classId);
};

class ZAnyObject {
public:
    static constexpr short kClassId = 10;

    ZAnyObject() = default;
    // The copy is observed by the same observers, in the same order.
    ZAnyObject(const ZAnyObject& other) = default;
    ZAnyObject& operator=(const ZAnyObject& other) = default;
    // The observers are neither told nor freed.
    virtual ~ZAnyObject() = default;

    // A new object of the registered class with that id, or null for an id
    // outside 0..14999 or without a class. Records no error.
    static std::unique_ptr<ZAnyObject> CreateObject(int classId);
    // 1 when the class is the base class or registered below it; 0 otherwise,
    // also for an unknown class. The base id need not be registered.
    static int IsKindOf(int classId, int baseClassId);
    // The registry's record of an id, or null. A record found stays the id's
    // record for the program's life, so a caller that both checks a class's
    // kind and creates it asks once and uses the record without the lock.
    static const ZClassInfo* FindClassInfo(int classId);
    // Every registered record in the order of registration.
    static int GetRegisteredClassCount();
    static const ZClassInfo* GetRegisteredClassAt(int position);
    // The refused registrations in the order they were made (the first 64);
    // *total, when given, receives how many there were in all.
    static std::vector<ZClassRefusal> GetRefusedRegistrations(int* total = nullptr);

    // Appends the observer; returns the number of entries.
    virtual int Attach(ZAnyObject* observer);
    // Removes every entry whose observer is of exactly that class.
    virtual void DetachAllOfClass(int classId);
    // Removes every entry of that observer.
    virtual void Detach(ZAnyObject* observer);
    // Calls Update on each observer in order of attachment. 0 when all
    // accepted, which clears the changed flag; at the first refusal stops,
    // adds the cascaded error 1001, keeps the flag and returns 1001.
    // Observers must not attach or detach during the call.
    [[nodiscard]] virtual int Notify();
    virtual int IsChanged() const;
    // Stores the flag; returns it.
    virtual int SetChanged(int value);
    // 1 when an observer is of exactly that class.
    virtual int HasObserverOfClass(int classId) const;
    // Detaches every observer of that class or a class registered below it.
    virtual void DetachAllKindOf(int classId);
    // Called by a subject's Notify; 0 accepts.
    virtual int Update(ZAnyObject* subject);
    virtual short GetClassID() const;
    virtual const char* GetClassName() const;
    // A new default-constructed object of this object's class.
    virtual std::unique_ptr<ZAnyObject> CreateObject() const;
    // Copies the settings of an object of the same class into this one.
    virtual void Assign(const ZAnyObject& source);
    virtual int Reserved();
    // Read or write the fields through an archive; 0 or the failure's code.
    [[nodiscard]] virtual int ReadObject(ZArchive& archive);
    [[nodiscard]] virtual int WriteObject(ZArchive& archive);

    // The registry's answer for this object's class.
    int IsKindOf(int baseClassId) const;
    // A new object of this class with this object's settings; null when the
    // class is not registered.
    std::unique_ptr<ZAnyObject> Clone() const;
    std::list<ZAnyObject*>& GetObserverList() { return m_observers; }
    // Empties the list without telling the observers.
    void DetachAll();
    // A non-zero number becomes the reference number; returns the number.
    int ReferenceNumber(int number);

    static const ZClassInfo& ClassInfo();

private:
    int32_t m_changed = 0;
    std::list<ZAnyObject*> m_observers;   // borrowed: observers outlive their entries
    int32_t m_referenceNumber = 0;
};

// Enters a class that uses the macros below into the registry.
template <class T>
void RegisterClass()
{
    ZClassRegistrar(T::ClassInfo(), T::ClassInfo().m_classId);
}

// In the class body: the identity of a registered class.
#define VORN_DECLARE_CLASS(ClassName)                                  \
public:                                                                \
    static const ZClassInfo& ClassInfo();                              \
    short GetClassID() const override;                                 \
    const char* GetClassName() const override;                         \
    using ZAnyObject::CreateObject;                                    \
    std::unique_ptr<ZAnyObject> CreateObject() const override;         \
                                                                       \
private:

// In the class's .cpp: its record under the id, below the registered parent.
#define VORN_DEFINE_CLASS(ClassName, ParentName, id)                                               \
    const ZClassInfo& ClassName::ClassInfo()                                                       \
    {                                                                                              \
        static const ZClassInfo info(                                                              \
            #ClassName, &ParentName::ClassInfo(),                                                  \
            []() -> std::unique_ptr<ZAnyObject> { return std::make_unique<ClassName>(); },         \
            &ZAnyObject::ClassInfo(), id);                                                         \
        return info;                                                                               \
    }                                                                                              \
    short ClassName::GetClassID() const { return ClassInfo().m_classId; }                          \
    const char* ClassName::GetClassName() const { return ClassInfo().m_className; }                \
    std::unique_ptr<ZAnyObject> ClassName::CreateObject() const { return std::make_unique<ClassName>(); }

constexpr int32_t ZANYOBJECT_ILLEGAL_CLASS_ID = 1000;
constexpr int32_t ZANYOBJECT_ERROR_NOTIFY = 1001;
