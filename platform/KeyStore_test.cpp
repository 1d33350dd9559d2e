/*
 * Runs KeyStore against real files and checks both what its calls return and the bytes left on
 * disk. Each test that touches files makes its own Scratch folder, so the tests share no store and
 * can run in any order. Read and Write go around the class, to inspect the saved XML or to plant a
 * file it should refuse. The default path test touches no files but changes the process
 * environment and puts it back.
 */
#include "platform/KeyStore.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

// A folder of the test's own, removed with everything in it.
class Scratch {
public:
    Scratch()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/keystore-XXXXXX";
        // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards. On
        // failure m_path stays empty.
        if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~Scratch()
    {
        std::error_code ignored;
        // An empty m_path means no folder was made, so there is nothing to remove. The error_code
        // overload keeps a failed removal from throwing out of the destructor.
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string Read(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next store call reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

const std::string kOstrel = "HKEY_CURRENT_USER\\Software\\Halvec\\Ostrel";

TEST(KeyStore, StoresValuesUnderKeysInItsFile)
{
    Scratch scratch;
    KeyStore store(scratch / "config/keys.xml");   // the folder is made on the first write
    ASSERT_EQ(store.SetValue(kOstrel, "Toolbar", {"sz", "a;b\r\n"}), 0);
    ASSERT_EQ(store.SetValue(kOstrel, "Count", {"dword", "7"}), 0);
    ASSERT_EQ(store.SetValue(kOstrel, "toolbar", {"sz", "x & <y>"}), 0);   // names ignore case
    // The whole text is compared, which fixes the layout as well as the content: the third call
    // replaced the first value in place, so "Toolbar" keeps its spelling and stands before
    // "Count".
    EXPECT_EQ(Read(scratch / "config/keys.xml"),
              "<?xml version=\"1.0\"?>\n"
              "<KeyStore>\n"
              " <Key name=\"HKEY_CURRENT_USER\">\n"
              "  <Key name=\"Software\">\n"
              "   <Key name=\"Halvec\">\n"
              "    <Key name=\"Ostrel\">\n"
              "     <Value name=\"Toolbar\" type=\"sz\">x &amp; &lt;y&gt;</Value>\n"
              "     <Value name=\"Count\" type=\"dword\">7</Value>\n"
              "    </Key>\n"
              "   </Key>\n"
              "  </Key>\n"
              " </Key>\n"
              "</KeyStore>\n");
    KeyStore::Value value;
    ASSERT_EQ(store.GetValue(kOstrel, "TOOLBAR", value), 0);
    EXPECT_EQ(value.data, "x & <y>");
    ASSERT_EQ(store.SetValue(kOstrel, "Toolbar", {"sz", "a;b\r\n"}), 0);
    ASSERT_EQ(store.GetValue(kOstrel, "Toolbar", value), 0);
    EXPECT_EQ(value.data, "a;b\r\n");   // line ends kept byte for byte
    EXPECT_EQ(store.GetValue(kOstrel, "Missing", value), ENOENT);
    // A missing key and a missing value give the same result.
    EXPECT_EQ(store.GetValue(kOstrel + "\\Missing", "Toolbar", value), ENOENT);
}

// A new user's home may lack the configuration folder itself: every folder
// on the way to the file is made, for the user alone; a regular file in the
// way is an error and stays as it is.
TEST(KeyStore, MakesEveryMissingFolderOnTheWayToItsFile)
{
    Scratch scratch;
    KeyStore store(scratch / "home/.config/vorn/keys.xml");
    ASSERT_EQ(store.SetValue(kOstrel, "Count", {"dword", "7"}), 0);
    KeyStore::Value value;
    // A second object on the same path shows that the value came from disk.
    ASSERT_EQ(KeyStore(scratch / "home/.config/vorn/keys.xml").GetValue(kOstrel, "Count", value), 0);
    EXPECT_EQ(value.data, "7");
    for (const char* folder : {"home", "home/.config", "home/.config/vorn"}) {
        const std::filesystem::perms perms = std::filesystem::status(scratch / folder).permissions();
        // The mask leaves only the permission bits; owner_all is the 0700 that MakeFolders passes
        // to mkdir.
        EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all) << folder;
    }

    Write(scratch / "plain", "not a folder");
    KeyStore blocked(scratch / "plain/vorn/keys.xml");
    // The error already comes from opening the store, since "plain" is no folder, so no folder
    // creation is tried.
    EXPECT_EQ(blocked.SetValue(kOstrel, "Count", {"dword", "7"}), ENOTDIR);
    EXPECT_EQ(Read(scratch / "plain"), "not a folder");
}

TEST(KeyStore, KeepsBinaryBytesAsHexadecimal)
{
    Scratch scratch;
    KeyStore store(scratch / "keys.xml");
    // The length is given because the literal contains zero bytes; without it the string would end
    // after the second byte.
    const std::string bytes("\x2b\x04\x00\x00\xa7\x01", 6);
    ASSERT_EQ(store.SetValue("K", "Toolbar", {"binary", bytes}), 0);
    // Six bytes become twelve digits, two for each. The encoding attribute comes last because it
    // is added after name and type.
    EXPECT_NE(Read(scratch / "keys.xml").find("<Value name=\"Toolbar\" type=\"binary\" encoding=\"hex\">2b040000a701</Value>"),
              std::string::npos);
    KeyStore::Value value;
    ASSERT_EQ(store.GetValue("K", "Toolbar", value), 0);
    EXPECT_EQ(value.data, bytes);
    ASSERT_EQ(store.SetValue("K", "Toolbar", {"sz", "plain"}), 0);   // back to text: no encoding left
    ASSERT_EQ(store.GetValue("K", "Toolbar", value), 0);
    EXPECT_EQ(value.data, "plain");
    // "2g" has an even length, so the refusal comes from the digit check and not from the length
    // check.
    Write(scratch / "keys.xml", "<KeyStore><Key name=\"K\"><Value name=\"v\" type=\"binary\" encoding=\"hex\">2g</Value></Key></KeyStore>");
    EXPECT_EQ(store.GetValue("K", "v", value), EBADMSG);
}

TEST(KeyStore, DeletesKeyWithEverythingUnderIt)
{
    Scratch scratch;
    KeyStore store(scratch / "keys.xml");
    // Setting one value deep in the tree creates Bars and One on the way.
    ASSERT_EQ(store.SetValue(kOstrel + "\\Bars\\One", "a", {"sz", "1"}), 0);
    ASSERT_EQ(store.CreateKey(kOstrel + "\\Empty"), 0);
    std::vector<std::string> subkeys;
    ASSERT_EQ(store.ListSubkeys(kOstrel, subkeys), 0);
    // One is missing from the list because only direct subkeys are returned; the order is that of
    // creation.
    EXPECT_EQ(subkeys, (std::vector<std::string>{"Bars", "Empty"}));
    ASSERT_EQ(store.DeleteKey(kOstrel + "\\Bars"), 0);
    // Starting from true proves that the call itself sets the result to false.
    bool exists = true;
    ASSERT_EQ(store.KeyExists(kOstrel + "\\Bars\\One", exists), 0);
    EXPECT_FALSE(exists);
    EXPECT_EQ(store.DeleteKey(kOstrel + "\\Bars"), ENOENT);
}

TEST(KeyStore, RefusesBadNamesAndNeverReplacesDamagedFile)
{
    Scratch scratch;
    const std::string path = scratch / "keys.xml";
    KeyStore store(path);
    struct Case { const char* name; std::string key, value; };
    // "A\\\\B" is A, two separators and B, which leaves an empty name in the middle. The zero byte
    // case needs the explicit length to keep what follows the zero.
    for (const Case& c : {Case{"EmptyKey", "", "v"}, Case{"EmptyName", "A\\\\B", "v"}, Case{"TrailingSeparator", "A\\", "v"},
                          Case{"EmptyValueName", "A", ""}, Case{"ZeroByte", std::string("A\0B", 3), "v"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store.SetValue(c.key, c.value, {"sz", "1"}), EINVAL);
    }
    // The elements are left open, so parsing fails and both changes must leave the bytes as they
    // were.
    const std::string damaged = "<KeyStore><Key name=\"A\">";
    Write(path, damaged);
    EXPECT_EQ(store.SetValue("A", "v", {"sz", "1"}), EBADMSG);
    EXPECT_EQ(store.CreateKey("B"), EBADMSG);
    EXPECT_EQ(Read(path), damaged);

    // "<KeyStore/>" is 11 bytes long, over this store's cap of 8, so a well-formed file is refused
    // for its size alone.
    KeyStore small(path, 8);
    Write(path, "<KeyStore/>");
    EXPECT_EQ(small.CreateKey("A"), EFBIG);
    std::filesystem::remove(path);
    // The link points to a file that does not exist. Following it would look like an empty store,
    // so the test also checks that nothing appeared at the target.
    std::filesystem::create_symlink(scratch / "elsewhere.xml", path);
    EXPECT_EQ(store.CreateKey("A"), EBADMSG);
    EXPECT_FALSE(std::filesystem::exists(scratch / "elsewhere.xml"));
}

TEST(KeyStore, ExportedKeyReadsBackItsValues)
{
    Scratch scratch;
    KeyStore store(scratch / "keys.xml");
    ASSERT_EQ(store.SetValue(kOstrel, "Toolbar", {"sz", "layout"}), 0);
    // This value sits one level below the exported key, so it must not show up in the values read
    // back; hence the expected size of 1.
    ASSERT_EQ(store.SetValue(kOstrel + "\\Sub", "Inner", {"sz", "x"}), 0);
    ASSERT_EQ(store.ExportKey(kOstrel, scratch / "ostrel.keys"), 0);
    std::vector<KeyStore::NamedValue> values;
    ASSERT_EQ(store.ReadExportedValues(scratch / "ostrel.keys", values), 0);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].first, "Toolbar");
    EXPECT_EQ(values[0].second.data, "layout");
    EXPECT_EQ(store.ReadExportedValues(scratch / "none.keys", values), ENOENT);
}

TEST(KeyStore, DefaultPathLiesInUsersConfigFolder)
{
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The value is copied before setenv, which may invalidate the text that old points to.
    // Afterwards old is only compared with null, to tell an unset variable from an empty one.
    const std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_CONFIG_HOME", "/home/someone/.cfg", 1);
    EXPECT_EQ(KeyStore::DefaultPath(), "/home/someone/.cfg/vorn/keys.xml");
    if (old != nullptr) {
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
