#pragma once
// The key store that stands in for the Windows registry: keys named by paths
// of names joined by '\' ("HKEY_CURRENT_USER\Software\Halvec\Ostrel"), each
// with named values (a type word and the value's bytes) and subkeys, kept in
// one small XML file under the user's config folder:
//
//   <KeyStore>
//    <Key name="HKEY_CURRENT_USER"><Key name="Software">
//     <Value name="Toolbar" type="sz">...</Value>
//    </Key></Key>
//   </KeyStore>
//
// Type words follow the registry's value types in lower case ("sz" for text,
// "dword", "binary"); the store does not interpret them. A value holding
// bytes that XML text cannot carry as they are (control bytes, bytes from
// 0x7F up) is kept as hexadecimal digits with encoding="hex". Names compare as
// the registry's do, ignoring ASCII case.
//
// Every call reads the file, and every change writes it whole through a
// temporary file in the same folder renamed over the old one. A file that
// does not read as a key store is never replaced: changes fail with EBADMSG
// until the user removes it. Results are errno values (0 for success);
// ENOENT for a key or value that is not there, EINVAL for an empty key path
// or name or a path holding a zero byte, EFBIG for a file beyond the size
// cap. Any thread; calls on one store are serialised within the process,
// not across processes.
//
//   KeyStore store(KeyStore::DefaultPath());
//   if (store.SetValue("HKEY_CURRENT_USER\\Software\\Halvec\\Ostrel", "Toolbar", {"sz", layout}) != 0) ...;

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class KeyStore {
public:
    struct Value {
        std::string type;   // "sz", "dword", ...
        std::string data;   // bytes
    };
    using NamedValue = std::pair<std::string, Value>;

    // The store file and the folder that holds it; files larger than
    // maxBytes are refused.
    static constexpr size_t kDefaultMaxBytes = 1u << 20;
    explicit KeyStore(std::string path, size_t maxBytes = kDefaultMaxBytes);

    // "$XDG_CONFIG_HOME/vorn/keys.xml", else "$HOME/.config/vorn/keys.xml";
    // empty when neither is set.
    static std::string DefaultPath();
    const std::string& Path() const { return m_path; }

    // Creates the key and those above it; 0 when it exists already.
    [[nodiscard]] int CreateKey(const std::string& key);
    // Removes the key with its values and subkeys.
    [[nodiscard]] int DeleteKey(const std::string& key);
    [[nodiscard]] int KeyExists(const std::string& key, bool& exists);
    [[nodiscard]] int GetValue(const std::string& key, const std::string& name, Value& value);
    // Creates the key when needed; replaces a value of the name.
    [[nodiscard]] int SetValue(const std::string& key, const std::string& name, const Value& value);
    // The key's values and its subkeys' names, in the order they were made.
    [[nodiscard]] int ListValues(const std::string& key, std::vector<NamedValue>& values);
    [[nodiscard]] int ListSubkeys(const std::string& key, std::vector<std::string>& names);
    // Writes the key with its values and subkeys to a file of its own (the
    // store's format; the key becomes the file's top), through a temporary
    // file renamed over path.
    [[nodiscard]] int ExportKey(const std::string& key, const std::string& path);
    // The values at the top of a file ExportKey wrote.
    [[nodiscard]] int ReadExportedValues(const std::string& path, std::vector<NamedValue>& values);

private:
    std::string m_path;
    size_t m_maxBytes;
};
