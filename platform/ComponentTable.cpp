/*
 * Reads a text table that maps class identifiers to library paths, and opens and queries a shared
 * library through dlopen. Load reads the file into one string and hands it to Parse, which builds
 * a local list and replaces m_entries only after the last line has passed. Find then scans those
 * entries in file order. ComponentLibrary does not use the table: its caller passes a path to
 * Open, and Symbol gives null until that has succeeded.
 */
#include "platform/ComponentTable.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool SameComponentId(const std::string& a, const std::string& b)
{
    // Sizes come first, so a prefix never matches: "{A" against "{A}" fails as 2 against 3 before
    // any character is compared.
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string TrimmedComponentText(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool HasComponentZeroByte(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

}  // namespace

int ComponentTable::Load(const std::string& path)
{
    if (HasComponentZeroByte(path)) return EINVAL;
    // Without blocking, so that a FIFO put in the table's place never stalls the
    // program; the descriptor, not the name, is checked.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno;
    struct stat info {};
    int result = 0;
    std::string text;
    if (::fstat(fd, &info) != 0) {
        // Kept at once, because the close below may change errno.
        result = errno;
    } else if (S_ISDIR(info.st_mode)) {
        result = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        result = EINVAL;
    } else if (static_cast<uint64_t>(info.st_size) > kMaxTableBytes) {
        result = EFBIG;
    } else {
        // Read up to the cap whatever the file grew to since fstat.
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                result = errno;
                break;
            }
            if (got == 0) break;
            text.append(buffer, static_cast<size_t>(got));
            // Checked after each append, so the text never grows beyond the cap plus one buffer,
            // 65536 + 4096 bytes.
            if (text.size() > kMaxTableBytes) {
                result = EFBIG;
                break;
            }
        }
    }
    ::close(fd);
    return result != 0 ? result : Parse(text);
}

int ComponentTable::Parse(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> entries;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = TrimmedComponentText(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        // Only the first space or tab splits the line, so a library path may hold spaces. The line
        // is already trimmed, so some text follows any gap and the library is never empty.
        const size_t gap = line.find_first_of(" \t");
        if (gap == std::string::npos) return EINVAL;
        const std::string library = TrimmedComponentText(line.substr(gap));
        if (HasComponentZeroByte(line)) return EINVAL;
        entries.emplace_back(line.substr(0, gap), library);
    }
    m_entries = std::move(entries);
    return 0;
}

std::string ComponentTable::Find(const std::string& classId) const
{
    for (const auto& [id, library] : m_entries) {
        if (SameComponentId(id, classId)) return library;
    }
    return {};
}

ComponentLibrary::~ComponentLibrary()
{
    Close();
}

int ComponentLibrary::Open(const std::string& path)
{
    // An earlier library is closed even when the new path is then refused.
    Close();
    // A name without "/" would send dlopen through the system's search path.
    if (path.empty() || path[0] != '/' || HasComponentZeroByte(path)) return EINVAL;
    m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* reason = ::dlerror();
        m_lastError = reason != nullptr ? reason : "";
        return ENOENT;
    }
    m_lastError.clear();
    return 0;
}

void ComponentLibrary::Close()
{
    if (m_handle != nullptr) ::dlclose(m_handle);
    m_handle = nullptr;
}

void* ComponentLibrary::Symbol(const std::string& name) const
{
    // c_str() would cut a name at its zero byte, and dlsym would look up a different, shorter
    // symbol.
    if (m_handle == nullptr || HasComponentZeroByte(name)) return nullptr;
    return ::dlsym(m_handle, name.c_str());
}
