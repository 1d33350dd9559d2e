#pragma once
// The roots of the scene properties: objects that each wrap one field of one
// scene-graph object, through which the scene mappings write measured values
// into the scene.
//
// Property: the base with a visitor hook that only composite properties
// override. RCProperty: counted by its holders; it starts with one reference,
// and giving back the last one deletes it. ISwitchProperty: a named switch,
// through which nodes are hidden by name.
//
//   RCPropertyRef<ISwitchProperty> held = MakeRCProperty<SomeSwitch>();   // count 1
//   RCPropertyRef<ISwitchProperty> second = held.Share();                  // count 2
//   second.Reset();                                                       // count 1
//   held.Reset();                                                         // deleted
//
// Properties are used on the viewer's one thread; the count is not atomic.

#include <concepts>
#include <string>
#include <utility>

class PropertyVisitor;

class Property {
public:
    virtual ~Property();
    // Nothing here; composite properties pass the visitor to their parts.
    virtual void Accept(PropertyVisitor* visitor);
};

class RCProperty : public Property {
public:
    RCProperty() = default;
    RCProperty(const RCProperty&) = delete;
    RCProperty& operator=(const RCProperty&) = delete;

    void AddReference() { ++m_references; }
    // Deletes the property when this was the last reference (count 1 or less).
    void ReleaseReference();
    int GetReferenceCount() const { return m_references; }

protected:
    // Only ReleaseReference deletes a counted property.
    ~RCProperty() override;

private:
    int m_references = 1;
};

class ISwitchProperty : public RCProperty {
public:
    // Shows the child with that index (-1 none).
    virtual void SetChoice(int choice) = 0;

    // The DEF name of the node the switch was made for; null sets the empty name.
    void SetName(const char* name) { m_name = name == nullptr ? "" : name; }
    const std::string& GetName() const { return m_name; }

protected:
    ~ISwitchProperty() override;

private:
    std::string m_name;
};

// Holds one reference of a counted property and gives it back when it goes:
// the element type of the lists that keep properties alive.
template <class T>
class RCPropertyRef {
public:
    RCPropertyRef() = default;
    // Takes over a reference the caller holds (does not add one).
    explicit RCPropertyRef(T* property) : m_property(property) {}
    RCPropertyRef(RCPropertyRef&& other) noexcept : m_property(std::exchange(other.m_property, nullptr)) {}
    // The reference of a handle to a derived type, as a handle to its base.
    template <class Derived>
        requires(!std::same_as<Derived, T> && std::convertible_to<Derived*, T*>)
    RCPropertyRef(RCPropertyRef<Derived>&& other) noexcept : m_property(other.Release())
    {
    }
    RCPropertyRef& operator=(RCPropertyRef&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_property = std::exchange(other.m_property, nullptr);
        }
        return *this;
    }
    RCPropertyRef(const RCPropertyRef&) = delete;
    RCPropertyRef& operator=(const RCPropertyRef&) = delete;
    ~RCPropertyRef() { Reset(); }

    T* Get() const { return m_property; }
    T* operator->() const { return m_property; }
    T& operator*() const { return *m_property; }
    explicit operator bool() const { return m_property != nullptr; }
    // Hands the reference to the caller.
    [[nodiscard]] T* Release() { return std::exchange(m_property, nullptr); }
    // A second handle: one more reference of the same property.
    [[nodiscard]] RCPropertyRef Share() const
    {
        if (m_property != nullptr) m_property->AddReference();
        return RCPropertyRef(m_property);
    }
    void Reset()
    {
        if (m_property != nullptr) std::exchange(m_property, nullptr)->ReleaseReference();
    }

private:
    T* m_property = nullptr;
};

// Makes a property held by the handle returned (count 1): the one place a
// counted property is allocated, as make_unique is for a single owner.
template <class T, class... Args>
[[nodiscard]] RCPropertyRef<T> MakeRCProperty(Args&&... args)
{
    return RCPropertyRef<T>(new T(std::forward<Args>(args)...));
}
