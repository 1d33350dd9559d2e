#pragma once
// One dynamic-reference configuration, and at the same time the whole content
// of a dynamic-reference file (".dat" in the DynReferenceSearchPath folder):
// up to three marker groups with their descriptions, or a walk-around
// reference, and optionally the initial reference points.
//
// A ".dat" file is a plain XML archive whose root holds the values directly:
//
//   ZArchiveXML archive(path);                 // read
//   if (int status = archive.Open(true)) return status;
//   CDynRefConfiguration configuration;
//   int status = configuration.ReadObject(archive);
//
// Values are taken as read; only the marker-count setters apply a lower limit
// of 3. Files written by earlier releases lack PerivoReference and
// InitialDynRef and read without error.
//
// No locking: every user builds its own object for one read or write.

#include <cstdint>
#include <span>
#include <string>

#include "core/ZAnyObject.h"
#include "math/VectorArray.h"
#include "settings/SettingKeys.h"

class CDynRefConfiguration : public ZAnyObject, private settings_keys::CustomValues {
    VORN_DECLARE_CLASS(CDynRefConfiguration)
public:
    // The stored keys, in file order.
    enum KeyIndex : size_t {
        kReadOnly,
        kPerivoReference,
        kDynRef1Description,
        kDynRef2Description,
        kDynRef3Description,
        kDynRef2Activated,
        kDynRef3Activated,
        kNumberOfMarkersDynRef1,
        kNumberOfMarkersDynRef2,
        kNumberOfMarkersDynRef3,
        kFirstMarkerDynRef1,
        kFirstMarkerDynRef2,
        kFirstMarkerDynRef3,
        kInitialDynRef,
    };

    // The markers smaller counts are raised to by the setters.
    static constexpr int32_t kMinimumMarkers = 3;

    CDynRefConfiguration();
    CDynRefConfiguration(const CDynRefConfiguration& other);
    CDynRefConfiguration& operator=(const CDynRefConfiguration& other);
    ~CDynRefConfiguration() override;

    // Equal flags, descriptions and marker counts. The first-marker numbers and
    // the initial points themselves do not take part.
    bool operator==(const CDynRefConfiguration& other) const;
    bool operator!=(const CDynRefConfiguration& other) const { return !(*this == other); }

    bool IsReadOnly() const { return Flag(kReadOnly); }
    bool IsPerivoReference() const { return Flag(kPerivoReference); }
    bool IsDynRef2Activated() const { return Flag(kDynRef2Activated); }
    bool IsDynRef3Activated() const { return Flag(kDynRef3Activated); }
    bool HasInitialDynRef() const { return m_hasInitialDynRef; }
    std::string GetDynRef1Description() const { return Text(kDynRef1Description); }
    std::string GetDynRef2Description() const { return Text(kDynRef2Description); }
    std::string GetDynRef3Description() const { return Text(kDynRef3Description); }
    int32_t GetNumberOfMarkersDynRef1() const { return Number(kNumberOfMarkersDynRef1); }
    int32_t GetNumberOfMarkersDynRef2() const { return Number(kNumberOfMarkersDynRef2); }
    int32_t GetNumberOfMarkersDynRef3() const { return Number(kNumberOfMarkersDynRef3); }
    int32_t GetFirstMarkerDynRef1() const { return Number(kFirstMarkerDynRef1); }
    int32_t GetFirstMarkerDynRef2() const { return Number(kFirstMarkerDynRef2); }
    int32_t GetFirstMarkerDynRef3() const { return Number(kFirstMarkerDynRef3); }
    VectorArray GetInitialDynRef() const { return m_initialDynRef; }

    void SetReadOnly(bool value) { m_keys.Set<bool>(kReadOnly, value, nullptr); }
    void SetPerivoReference(bool value) { m_keys.Set<bool>(kPerivoReference, value, nullptr); }
    void SetDynRef2Activated(bool value) { m_keys.Set<bool>(kDynRef2Activated, value, nullptr); }
    void SetDynRef3Activated(bool value) { m_keys.Set<bool>(kDynRef3Activated, value, nullptr); }
    void SetDynRef1Description(std::string text) { m_keys.Set<std::string>(kDynRef1Description, std::move(text), nullptr); }
    void SetDynRef2Description(std::string text) { m_keys.Set<std::string>(kDynRef2Description, std::move(text), nullptr); }
    void SetDynRef3Description(std::string text) { m_keys.Set<std::string>(kDynRef3Description, std::move(text), nullptr); }
    // A count below 3 is stored as 3.
    void SetNumberOfMarkersDynRef1(int32_t count) { SetMarkerCount(kNumberOfMarkersDynRef1, count); }
    void SetNumberOfMarkersDynRef2(int32_t count) { SetMarkerCount(kNumberOfMarkersDynRef2, count); }
    void SetNumberOfMarkersDynRef3(int32_t count) { SetMarkerCount(kNumberOfMarkersDynRef3, count); }
    // Stored unchecked.
    void SetFirstMarkerDynRef1(int32_t number) { m_keys.Set<int32_t>(kFirstMarkerDynRef1, number, nullptr); }
    void SetFirstMarkerDynRef2(int32_t number) { m_keys.Set<int32_t>(kFirstMarkerDynRef2, number, nullptr); }
    void SetFirstMarkerDynRef3(int32_t number) { m_keys.Set<int32_t>(kFirstMarkerDynRef3, number, nullptr); }
    // Three points or more are kept and mark the configuration as having
    // initial points; fewer drop them (see ClearInitialDynRef).
    void SetInitialDynRef(VectorArray points);
    // One point with w = 1 remains, and the configuration has no initial points.
    void ClearInitialDynRef();

    // Reads every key even after one failed (that one keeps its value). A
    // missing PerivoReference or InitialDynRef is no failure; points that
    // cannot be read leave the old ones. 0, or 90900 above the archive's error.
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    // The points go out as matrix text with six significant digits, or as an
    // empty text without initial points. 0, or 90901 above the archive's error.
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

    static std::span<const settings_keys::Key> KeyTable();

private:
    bool Flag(size_t index) const { return m_keys.Get<bool>(index, nullptr); }
    std::string Text(size_t index) const { return m_keys.Get<std::string>(index, nullptr); }
    int32_t Number(size_t index) const { return m_keys.Get<int32_t>(index, nullptr); }
    void SetMarkerCount(size_t index, int32_t count);

    [[nodiscard]] int ReadCustom(ZArchive& archive, size_t index) override;
    [[nodiscard]] int WriteCustom(ZArchive& archive, size_t index) override;

    settings_keys::Table m_keys;
    bool m_hasInitialDynRef = false;
    VectorArray m_initialDynRef;   // 4 rows (x, y, z, w), one column per point
};

enum : int {
    CDYNREFCONFIGURATION_READOBJECT = 90900,
    CDYNREFCONFIGURATION_WRITEOBJECT = 90901,
};
