/*
 * Turns each call into a load, an in-memory change or lookup, and, for changes, a full rewrite of
 * the store. LoadForKey splits the key path and parses the file into a pugixml document, FindKey
 * walks that document one name at a time, and Store serialises it and hands the text to StoreWhole
 * for the replacement. StoreMutex is held from the load to the rename, so two threads changing the
 * store cannot lose each other's work. No parsed state outlives a call; an object holds only its
 * path and size cap.
 */
#include "platform/KeyStore.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include <pugixml.hpp>

namespace {

// One store file changes at a time within the process.
std::mutex& StoreMutex()
{
    // One mutex serves all KeyStore objects in the process, so two objects on the same path also
    // take turns.
    static std::mutex mutex;
    return mutex;
}

bool SameName(const char* a, const std::string& b)
{
    return ::strcasecmp(a, b.c_str()) == 0;
}

// The key path's names; false for an empty path or name.
bool SplitKey(const std::string& key, std::vector<std::string>& names)
{
    // Output from an earlier call goes first. After a false return names may hold the part split
    // so far, so callers must not use it.
    names.clear();
    std::string name;
    for (const char c : key) {
        if (c == '\\') {
            // "A\B" gives A and B. With two separators in a row the second finds name empty and
            // fails the path, as does a leading one.
            if (name.empty()) return false;
            names.push_back(std::move(name));
            // A moved-from string has no specified content, so it is cleared before the next name
            // is gathered.
            name.clear();
        } else {
            name += c;
        }
    }
    // Catches both the empty path and a trailing separator, since "A\" leaves nothing after its
    // last '\'.
    if (name.empty()) return false;
    names.push_back(std::move(name));
    return true;
}

// Names and paths go to pugixml and the system as zero-terminated strings. "A", a zero byte and
// "B" would be cut to "A" and reach another key, so callers refuse such text first.
bool HasZero(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

// The first match in file order wins. The result is a null node, which tests false, when no
// element has the name.
pugi::xml_node FindChild(pugi::xml_node parent, const char* element, const std::string& name)
{
    for (pugi::xml_node child : parent.children(element))
        if (SameName(child.attribute("name").value(), name)) return child;
    return {};
}

// The key's node, made with those above it when create is set; null when it
// is not there.
pugi::xml_node FindKey(pugi::xml_node root, const std::vector<std::string>& names, bool create)
{
    // Names are resolved from the root down. With create set and only A present, A\B\C appends B
    // under A and then C under B; the change stays in memory until the caller runs Store.
    pugi::xml_node node = root;
    for (const std::string& name : names) {
        pugi::xml_node next = FindChild(node, "Key", name);
        if (!next) {
            if (!create) return {};
            next = node.append_child("Key");
            next.append_attribute("name") = name.c_str();
        }
        node = next;
    }
    return node;
}

// Values keep every byte: no line-end conversion, no whitespace trimming.
constexpr unsigned kParseOptions = pugi::parse_default & ~pugi::parse_eol;

// Reads the file into document: a missing file gives an empty store.
int Load(const std::string& path, size_t maxBytes, pugi::xml_document& document, bool& existed)
{
    existed = false;
    // O_NOFOLLOW refuses a symbolic link as the last path component, and O_NONBLOCK keeps the open
    // of a FIFO from waiting for a writer, so the file type check below is reached.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            // The root element is made here so that callers find a "KeyStore" node whether or not
            // the file was there.
            document.append_child("KeyStore");
            return 0;
        }
        // A link in the file's place is reported like a damaged store, so a change stops before
        // anything is written.
        return errno == ELOOP ? EBADMSG : errno;
    }
    existed = true;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return EBADMSG;
    }
    // Refuses an oversized file before any of it is read into memory.
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        ::close(fd);
        return EFBIG;
    }
    std::string bytes;
    char buffer[4096];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            return error;
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
        // The size is checked again while reading because the file may have grown since fstat.
        if (bytes.size() > maxBytes) {
            ::close(fd);
            return EFBIG;
        }
    }
    ::close(fd);
    const pugi::xml_parse_result parsed =
        document.load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_utf8);
    // An existing file must parse and have the expected root. Returning success for anything else
    // would let the next change overwrite a file that is not a key store.
    if (!parsed || !document.child("KeyStore")) return EBADMSG;
    return 0;
}

// Makes every missing folder of path, each for the user alone: a new user's
// home may lack the configuration folder that holds the store's own.
int MakeFolders(const std::string& folder)
{
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return 0;
    size_t end = 0;
    // The search starts one past the last separator, so a leading '/' is not taken as a folder.
    // "/home/u/.config" tries "/home", "/home/u" and then, once find returns npos, the whole path.
    do {
        end = folder.find('/', end + 1);
        const std::string part = folder.substr(0, end);   // the whole folder at the end
        // EEXIST also comes back for a regular file of that name, which is why the final stat
        // checks that the result is a folder.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    } while (end != std::string::npos);
    if (::stat(folder.c_str(), &status) != 0) return errno;
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

// Writes text to a temporary file beside path and renames it over path.
int StoreWhole(const std::string& path, const std::string& text)
{
    const size_t slash = path.find_last_of('/');
    // "keys.xml" gives ".", "/keys.xml" gives "/", and "/a/keys.xml" gives "/a".
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    if (const int error = MakeFolders(folder)) return error;
    // The temporary file has to share the target's folder because rename does not work across file
    // systems.
    std::string temporary = folder + "/.keys-tmp-XXXXXX";
    // mkstemp writes the chosen name into the string, and the rename and unlink below rely on it.
    // The file is created with mode 0600, which the renamed file keeps.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return errno;
    size_t done = 0;
    int error = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        // A write that takes no bytes counts as EIO; otherwise the loop could spin without
        // progress.
        if (wrote <= 0) {
            error = wrote < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(wrote);
    }
    // The bytes are flushed before the rename, so the new name does not come to stand for data
    // that is still unwritten after a crash.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    // Some file systems report a failed write only at close, so its result counts too, though an
    // earlier error is kept.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    // On failure the old file at path is still in place and only the temporary one is removed.
    if (error != 0) ::unlink(temporary.c_str());
    return error;
}

int Store(const std::string& path, const pugi::xml_document& document)
{
    std::ostringstream text;
    // The XML declaration is not kept by the parse options, so save writes a fresh one each time.
    document.save(text, " ", pugi::format_default, pugi::encoding_utf8);
    return StoreWhole(path, text.str());
}

// Bytes an XML text cannot carry as they are (zero and other control bytes,
// and the high bytes of the Windows code page, which are no UTF-8) make the
// value go as hexadecimal digits.
bool NeedsHex(const std::string& data)
{
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte >= 0x7F) return true;
    }
    return false;
}

std::string ToHex(const std::string& data)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        // The high half of the byte comes first: 0xa7 gives 10 and 7, written "a7". FromHex
        // reverses this as 10 * 16 + 7.
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// False for text that is no even run of hexadecimal digits.
bool FromHex(const std::string& hex, std::string& data)
{
    if (hex.size() % 2 != 0) return false;
    data.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        data += static_cast<char>(high * 16 + low);
    }
    return true;
}

// A value whose hexadecimal text does not decode counts as damage.
int CollectValues(pugi::xml_node key, std::vector<KeyStore::NamedValue>& values)
{
    values.clear();
    for (pugi::xml_node value : key.children("Value")) {
        std::string data = value.text().get();
        // Only the exact word "hex" triggers decoding; any other encoding, or none, leaves the
        // text as it is.
        if (std::string(value.attribute("encoding").value()) == "hex") {
            std::string decoded;
            // One value that does not decode ends the whole listing, and the values gathered
            // before it stay in the output.
            if (!FromHex(data, decoded)) return EBADMSG;
            data = std::move(decoded);
        }
        values.push_back({value.attribute("name").value(), KeyStore::Value{value.attribute("type").value(), data}});
    }
    return 0;
}

// Checks the key path and the store's path and reads the store; the caller
// holds StoreMutex.
int LoadForKey(const std::string& storePath, size_t maxBytes, const std::string& key, std::vector<std::string>& names,
               pugi::xml_document& document)
{
    // Bad arguments are refused before the file is opened. An empty store path, as DefaultPath
    // gives when it finds no folder, ends here too.
    if (!SplitKey(key, names) || HasZero(key) || storePath.empty() || HasZero(storePath)) return EINVAL;
    bool existed = false;
    return Load(storePath, maxBytes, document, existed);
}

}  // namespace

KeyStore::KeyStore(std::string path, size_t maxBytes) : m_path(std::move(path)), m_maxBytes(maxBytes) {}

std::string KeyStore::DefaultPath()
{
    // A relative or empty setting is skipped and HOME is tried next, so the result does not depend
    // on the working directory.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/')
        return std::string(config) + "/vorn/keys.xml";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        return std::string(home) + "/.config/vorn/keys.xml";
    return {};
}

int KeyStore::CreateKey(const std::string& key)
{
    std::vector<std::string> names;
    std::lock_guard lock(StoreMutex());
    pugi::xml_document document;
    if (const int error = LoadForKey(m_path, m_maxBytes, key, names, document)) return error;
    const pugi::xml_node root = document.child("KeyStore");
    // An existing key returns before Store, so the file is not rewritten for nothing.
    if (FindKey(root, names, false)) return 0;
    FindKey(root, names, true);
    return Store(m_path, document);
}

int KeyStore::DeleteKey(const std::string& key)
{
    std::vector<std::string> names;
    std::lock_guard lock(StoreMutex());
    pugi::xml_document document;
    if (const int error = LoadForKey(m_path, m_maxBytes, key, names, document)) return error;
    pugi::xml_node node = FindKey(document.child("KeyStore"), names, false);
    if (!node) return ENOENT;
    // Only this node goes; the keys above it stay even when they are left empty.
    node.parent().remove_child(node);
    return Store(m_path, document);
}

int KeyStore::KeyExists(const std::string& key, bool& exists)
{
    exists = false;
    std::vector<std::string> names;
    std::lock_guard lock(StoreMutex());
    pugi::xml_document document;
    if (const int error = LoadForKey(m_path, m_maxBytes, key, names, document)) return error;
    exists = static_cast<bool>(FindKey(document.child("KeyStore"), names, false));
    return 0;
}

int KeyStore::GetValue(const std::string& key, const std::string& name, Value& value)
{
    std::vector<NamedValue> values;
    if (name.empty() || HasZero(name)) return EINVAL;
    // ListValues takes StoreMutex itself. Locking it here as well would deadlock, as std::mutex is
    // not recursive.
    if (const int error = ListValues(key, values)) return error;
    for (NamedValue& entry : values) {
        if (SameName(entry.first.c_str(), name)) {
            value = std::move(entry.second);
            return 0;
        }
    }
    return ENOENT;
}

int KeyStore::SetValue(const std::string& key, const std::string& name, const Value& value)
{
    if (name.empty() || HasZero(name) || HasZero(value.type)) return EINVAL;
    std::vector<std::string> names;
    std::lock_guard lock(StoreMutex());
    pugi::xml_document document;
    if (const int error = LoadForKey(m_path, m_maxBytes, key, names, document)) return error;
    pugi::xml_node node = FindKey(document.child("KeyStore"), names, true);
    pugi::xml_node entry = FindChild(node, "Value", name);
    if (!entry) {
        entry = node.append_child("Value");
        // Name and type are added once, at creation, so a replaced value keeps its place in the
        // file and the first spelling of its name.
        entry.append_attribute("name") = name.c_str();
        entry.append_attribute("type");
    }
    entry.attribute("type") = value.type.c_str();
    // Encoding and old text are dropped first, so a value going from binary to text is not later
    // decoded as hexadecimal.
    entry.remove_attribute("encoding");
    entry.remove_children();
    if (NeedsHex(value.data)) {
        entry.append_attribute("encoding") = "hex";
        entry.append_child(pugi::node_pcdata).set_value(ToHex(value.data).c_str());
    } else {
        // Data with a zero byte has already taken the hexadecimal branch, so c_str() reaches the
        // real end of the text here.
        entry.append_child(pugi::node_pcdata).set_value(value.data.c_str());
    }
    return Store(m_path, document);
}

int KeyStore::ListValues(const std::string& key, std::vector<NamedValue>& values)
{
    values.clear();
    std::vector<std::string> names;
    std::lock_guard lock(StoreMutex());
    pugi::xml_document document;
    if (const int error = LoadForKey(m_path, m_maxBytes, key, names, document)) return error;
    const pugi::xml_node node = FindKey(document.child("KeyStore"), names, false);
    if (!node) return ENOENT;
    return CollectValues(node, values);
}

int KeyStore::ListSubkeys(const std::string& key, std::vector<std::string>& subkeys)
{
    subkeys.clear();
    std::vector<std::string> names;
    std::lock_guard lock(StoreMutex());
    pugi::xml_document document;
    if (const int error = LoadForKey(m_path, m_maxBytes, key, names, document)) return error;
    const pugi::xml_node node = FindKey(document.child("KeyStore"), names, false);
    if (!node) return ENOENT;
    // Direct children only; deeper keys need a call of their own.
    for (pugi::xml_node child : node.children("Key")) subkeys.emplace_back(child.attribute("name").value());
    return 0;
}

int KeyStore::ExportKey(const std::string& key, const std::string& path)
{
    if (path.empty() || HasZero(path)) return EINVAL;
    std::vector<std::string> names;
    pugi::xml_document exported;
    {
        std::lock_guard lock(StoreMutex());
        pugi::xml_document document;
        if (const int error = LoadForKey(m_path, m_maxBytes, key, names, document)) return error;
        const pugi::xml_node node = FindKey(document.child("KeyStore"), names, false);
        if (!node) return ENOENT;
        pugi::xml_node top = exported.append_child("KeyStore");
        // append_copy copies whole subtrees, so exported stays valid after document is destroyed
        // at the end of this block.
        for (pugi::xml_node child : node.children()) top.append_copy(child);
    }
    return Store(path, exported);
}

int KeyStore::ReadExportedValues(const std::string& path, std::vector<NamedValue>& values)
{
    values.clear();
    if (path.empty() || HasZero(path)) return EINVAL;
    pugi::xml_document document;
    bool existed = false;
    if (const int error = Load(path, m_maxBytes, document, existed)) return error;
    // Load reports a missing file as an empty store, which suits changes; here existed turns it
    // back into an error.
    if (!existed) return ENOENT;
    // Only values directly under the root are returned; exported subkeys are left out.
    return CollectValues(document.child("KeyStore"), values);
}
