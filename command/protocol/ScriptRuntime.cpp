/*
 * Finds the program's script folders and decides whether a path lies in one of them, by comparing
 * normalised text.
 */
#include "command/protocol/ScriptRuntime.h"

#include "core/ZFileHandler.h"

ScriptFolders GetProgramScriptFolders()
{
    ZFileHandler files;
    const std::string program = files.GetProgramDirectory();
    std::string data = ZFileHandler::JoinPath(program, "../data");
    std::string script = ZFileHandler::JoinPath(program, "../script");
    return ScriptFolders{data, script};
}

namespace {

bool IsInsideFolder(const std::string& path, std::string folder)
{
    if (folder.empty() || !ZFileHandler::IsAbsolutePath(folder)) return false;
    ZFileHandler::NormalisePath(folder);
    if (folder == "/") return false;  // the whole disk is no folder of ours
    // The "/" must follow the folder's name: for "/a/data", the path "/a/database/x" fails at its
    // 'b'. The folder itself fails too.
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

}  // namespace

bool IsInsideScriptFolders(const std::string& path, const ScriptFolders& folders)
{
    // C file functions stop at a NUL, so they would see another path than the one checked.
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    std::string full = MakeAbsolutePath(path);
    if (!ZFileHandler::IsAbsolutePath(full)) full = MakeAbsolutePath("./" + full);
    ZFileHandler::NormalisePath(full);
    return IsInsideFolder(full, folders.data) || IsInsideFolder(full, folders.script);
}
