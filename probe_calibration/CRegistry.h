#pragma once
// One open key of the key store (platform/KeyStore.h, in place of the Windows
// registry) with typed values kept as text, copying of values and whole key
// trees, and export to and import from a key file.
//
//   KeyStore store(KeyStore::DefaultPath());
//   CRegistry key = CRegistry::ForProgram(store, "", "/opt/vorn/bin/Ostrel");   // ...\Software\Halvec\Ostrel
//   int32_t width = 0;
//   if (!key.Value("Width", width, true)) width = 640;                         // read
//   if (!key.Value("Width", width, false)) ...;                                 // write
//
// Values are written as text ("sz"); a read takes only text values and fails
// for a value of another type, one that is not there or text that does not
// convert. Numbers are written and read without regard to the locale. The
// store outlives the key; one thread at a time per key.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class KeyStore;

enum class RegistryRoot { CurrentUser, LocalMachine };

class CRegistry {
public:
    // Under the local machine's root.
    CRegistry(KeyStore& store, const std::string& subkey);
    CRegistry(KeyStore& store, RegistryRoot root, const std::string& subkey);
    virtual ~CRegistry() = default;
    // The program's own key: "Software\" + the application's key name
    // ("Halvec" when empty) + "\" + the program's file name without folder
    // and extension, under the current user; created.
    static CRegistry ForProgram(KeyStore& store, const std::string& applicationKey, const std::string& programPath);

    // Remembers the key (one leading '\' dropped) and creates it.
    [[nodiscard]] bool CreateKey(RegistryRoot root, const std::string& subkey);
    [[nodiscard]] bool Delete();
    void Close() { m_open = false; }
    bool IsOpen() const { return m_open; }
    // The key's path in the store.
    std::string GetKeyPath() const;

    [[nodiscard]] bool GetValue(const std::string& name, std::string& text);
    [[nodiscard]] bool SetValue(const std::string& name, const std::string& text);
    int GetValueCount();
    [[nodiscard]] bool GetValueName(int index, std::string& name);

    // read set: the value into value; else value into the store. True when
    // it worked.
    [[nodiscard]] virtual bool Value(const std::string& name, std::vector<uint32_t>& value, bool read);
    [[nodiscard]] virtual bool Value(const std::string& name, std::vector<double>& value, bool read);
    [[nodiscard]] virtual bool Value(const std::string& name, std::vector<float>& value, bool read);
    [[nodiscard]] virtual bool Value(const std::string& name, std::vector<int32_t>& value, bool read);
    [[nodiscard]] virtual bool Value(const std::string& name, std::vector<std::string>& value, bool read);
    // Local time, "day/month/year hour:minute:second" without leading zeros.
    [[nodiscard]] virtual bool Value(const std::string& name, std::tm& value, bool read);
    [[nodiscard]] virtual bool Value(const std::string& name, std::string& value, bool read);
    [[nodiscard]] virtual bool Value(const std::string& name, double& value, bool read);
    [[nodiscard]] virtual bool Value(const std::string& name, float& value, bool read);
    [[nodiscard]] virtual bool Value(const std::string& name, uint32_t& value, bool read);
    [[nodiscard]] virtual bool Value(const std::string& name, int32_t& value, bool read);
    [[nodiscard]] virtual bool Value(const std::string& name, int16_t& value, bool read);
    // "true" or "false"; read true for "true" in any case.
    [[nodiscard]] virtual bool Value(const std::string& name, bool& value, bool read);

    // The key with its values and subkeys into a key file (replaced whole).
    [[nodiscard]] bool Export(const std::string& path);
    // The values at the top of a key file into this key.
    [[nodiscard]] bool Import(const std::string& path);
    // The source key's values into the target key (created when needed).
    [[nodiscard]] static bool CopyValues(KeyStore& store, const std::string& source, const std::string& target);
    // Values and subkeys, all the way down. A level that fails does not stop
    // the walk; the result is then false.
    [[nodiscard]] static bool CopyRecursively(KeyStore& store, const std::string& source, const std::string& target);

private:
    KeyStore& m_store;   // borrowed; outlives the key
    RegistryRoot m_root = RegistryRoot::LocalMachine;
    std::string m_subkey;
    bool m_open = false;
};
