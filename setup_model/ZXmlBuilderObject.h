#pragma once
// The base of every element of the measurement set-up that the controller
// service runs. The set-up builder assembles the elements as a tree in
// memory; the root writes the whole tree as one XML document.
//
// Elements only write: none reads XML or checks that a reference names an
// element that exists. Every writer appends literal pieces and field values,
// ends lines with a line feed alone and adds no indentation; whole numbers
// are written like "%d", floating values like "%f" (both without regard to
// the locale, and never cut however long). Texts that come from settings,
// files or peers are escaped where the document needs it (&, <, > and, in
// attributes, the quotation mark); a text without those characters comes out
// unchanged. Driver-settings texts are XML that the caller built and are
// pasted raw.
//
// Ownership: a container owns its children; copies are deep. Where a
// container is handed a finished element it stores a clone, and the caller
// keeps its own object. One thread builds, writes and destroys a tree.

#include <memory>
#include <string>

class ZXmlBuilderObject {
public:
    virtual ~ZXmlBuilderObject() = default;

    // The element's complete XML, children included.
    virtual std::string WriteXml() const
    {
        std::string text;
        AppendXml(text);
        return text;
    }
    // Appends the same text as WriteXml to out; containers use it so that a
    // whole document is written into one growing buffer.
    virtual void AppendXml(std::string& out) const = 0;
    // A deep copy of the same dynamic class, or null where the class is only
    // a base that is never written on its own.
    virtual std::unique_ptr<ZXmlBuilderObject> Clone() const = 0;

protected:
    ZXmlBuilderObject() = default;
    ZXmlBuilderObject(const ZXmlBuilderObject&) = default;
    ZXmlBuilderObject& operator=(const ZXmlBuilderObject&) = default;
};

// Clone typed as the caller's class: null when the object's Clone gives null
// (a bare base) or an object of another class.
template <class T>
std::unique_ptr<T> CloneAs(const T& object)
{
    std::unique_ptr<ZXmlBuilderObject> copy = object.Clone();
    if (T* typed = dynamic_cast<T*>(copy.get())) {
        copy.release();
        return std::unique_ptr<T>(typed);
    }
    return nullptr;
}
